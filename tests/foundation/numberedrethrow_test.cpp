/*
 * Checks that withCatchSite turns a library exception into a general one whose message starts with
 * the site's number, and lets results and foreign exceptions through. Nested sites each add their
 * prefix, the outermost first.
 */
#include "foundation/numberedrethrow.h"

#include "foundation/strstorew.h"
#include "platform/allocation.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(NumberedRethrow, WrapsWithTheSiteIdentifierOnEachPass)
{
    try {
        withCatchSite(u"2011041293", [] {
            withCatchSite(u"20120817124", []() -> int {
                // The exact size leaves no spare room, so the append must allocate and meets the
                // failure armed after construction.
                StrStoreW s(u"x", StrStoreW::kExactSize);
                failNextAllocations(1);
                s.append(u"more text");
                return 0;
            });
        });
        FAIL() << "no exception";
    } catch (const EOutOfMemoryError &) {
        FAIL() << "an out-of-memory error must come back wrapped";
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), u"Exception");
        EXPECT_EQ(e.message(), u"2011041293: Exception: 20120817124: EOutOfMemoryError: "
                               u"StrStoreW::append()");
    }
    failNextAllocations(0);
}

TEST(NumberedRethrow, OtherExceptionTypesPassUnchanged)
{
    EXPECT_THROW(withCatchSite(u"2011041294", []() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(withCatchSite(u"2011041295", [] { return 7; }), 7);
}
