#pragma once

#include <sys/types.h>

#include <algorithm>
#include <string>
#include <vector>

// What the user database (passwd) says of one user.
struct UserEntry
{
    bool found = false;
    std::string name;
    std::string home; // as the database gives it; may be empty or relative
};

UserEntry userEntryOf(uid_t uid);
// The user's name, or the number when the database knows no such user.
std::string userNameOf(uid_t uid);

// A user whose access is judged on his behalf: his id and every group he is in, as the user
// database says (a user it does not know is in no group).
struct UserReach
{
    uid_t uid = 0;
    std::vector<gid_t> groups; // sorted

    static UserReach of(uid_t uid);
    bool isIn(gid_t group) const { return std::binary_search(groups.begin(), groups.end(), group); }
};
