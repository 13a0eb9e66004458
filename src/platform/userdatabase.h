#pragma once

#include <sys/types.h>

#include <string>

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
