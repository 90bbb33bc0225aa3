#pragma once
// Stored database passwords: the user's credentials file, an INI file private to its owner.
//
//   <UserConfigDir()>zorva/db-credentials
//
//   [db.example.com:5432/sales]      one section per server and database: host (or socket
//   alice=s3cret                     folder) as given in SERVER/HOST, "localhost" when none;
//                                    port as given, 5432 when none; the database name
//                                    keys are user names, values their passwords (blanks
//                                    around a value are not kept)
//
// The file is read only when it is a regular file of the current user with no permission
// for group or others (mode 0600 or 0400); otherwise it is refused with EDatabaseError
// naming the file and its mode. The library never writes it. Passwords read from it go to
// the driver and nowhere else: they are not kept, logged or put into messages.

#include <string>

namespace vcl {

std::string CredentialsFileName();

// The stored password of `user` on that server and database; false when the file or the
// entry does not exist. Raises EDatabaseError when the file is not private or not readable.
bool FindStoredPassword(const std::string& host, const std::string& port, const std::string& database,
                        const std::string& user, std::string& password);

} // namespace vcl
