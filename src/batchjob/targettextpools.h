#pragma once

class InternPool;

// The program-wide pools of the texts targets share, so that thousands of targets found by
// following links carry one copy of each list. Entries are compared with case and never
// removed; the pools lock themselves, so any thread may intern.
InternPool &limitToPool();
InternPool &followExtensionsPool();
InternPool &noFollowExtensionsPool();
InternPool &mediaTypesPool();
