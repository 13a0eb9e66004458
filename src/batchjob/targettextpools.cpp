/*
 * Each function makes its own pool on the first call and hands that same pool to later callers.
 */
#include "batchjob/targettextpools.h"

#include "model/internpool.h"

InternPool &limitToPool()
{
    static InternPool pool;
    return pool;
}

InternPool &followExtensionsPool()
{
    static InternPool pool;
    return pool;
}

InternPool &noFollowExtensionsPool()
{
    static InternPool pool;
    return pool;
}

InternPool &mediaTypesPool()
{
    static InternPool pool;
    return pool;
}
