#pragma once
// Helpers the SQL tests share: a temporary folder, running programs, a SQLite database
// with a few related tables.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "../rtl/temp_folder.h"
#include "db/sql/database.h"
#include "db/sql/query.h"
#include "rtl/formatsettings.h"

extern char** environ;

namespace sqltest {

using vcl::test::TTempFolder;

struct TRunResult {
    int ExitCode = -1;
    std::string Output;  // stdout and stderr together
};

// Runs `argv[0]` (looked up in PATH) with the arguments, without a shell. Only the
// program's stdout and stderr reach the pipe, so a daemon it leaves behind (with its
// output elsewhere) does not keep the pipe open.
inline TRunResult Run(const std::vector<std::string>& argv) {
    TRunResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        result.Output = "cannot start " + argv[0];
        return result;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) result.Output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// US formats for the duration of a test, whatever the machine's locale.
struct UsFormats {
    UsFormats() : Saved(vcl::FormatSettings()) { vcl::FormatSettings() = vcl::TFormatSettings::Default(); }
    ~UsFormats() { vcl::FormatSettings() = Saved; }
    vcl::TFormatSettings Saved;
};

// Customers, their orders and the orders' items.
inline const char* const kShopSchema = R"(
CREATE TABLE customers(
  id INTEGER PRIMARY KEY,
  name VARCHAR(30) NOT NULL,
  city TEXT,
  born DATE,
  credit NUMERIC(10,2),
  vip BOOLEAN);
CREATE TABLE orders(
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  placed DATETIME,
  amount REAL,
  note TEXT);
CREATE TABLE items(
  order_id INTEGER NOT NULL REFERENCES orders(id),
  product TEXT NOT NULL,
  qty INTEGER NOT NULL,
  price REAL NOT NULL);
INSERT INTO customers VALUES
  (1, 'Smith', 'Oslo', '1970-01-02', 1200.50, 1),
  (2, 'Goldsmith', 'Bergen', '1985-06-30', 80.25, 0),
  (3, 'Adams', NULL, '1990-12-24', 0, 0),
  (4, 'Miller', 'Oslo', '2000-02-29', 99999.99, 1),
  (5, 'Ødegård', 'Trondheim', '1969-07-20', 15.10, NULL),
  (6, 'Kim', 'Bergen', NULL, NULL, 0),
  (7, 'O''Brien', 'Oslo', '1979-11-05', 310.00, 1),
  (8, 'Nakamura', 'Trondheim', '1988-03-14', 42.42, 0);
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40)
INSERT INTO orders(id, customer_id, placed, amount, note)
  SELECT x, 1 + (x * 5) % 8, printf('2024-%02d-%02d %02d:%02d:00', 1 + x % 12, 1 + x % 28, x % 24, (x * 7) % 60),
         ((x * 37) % 500) / 4.0, CASE WHEN x % 3 = 0 THEN NULL ELSE 'note ' || x END FROM n;
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 90)
INSERT INTO items(order_id, product, qty, price)
  SELECT 1 + x % 40, 'product ' || (x % 7), 1 + x % 6, (x % 9) * 2.5 + 0.99 FROM n;
)";

// A SQLite database file in `folder` with the shop tables.
inline std::string MakeShopDatabase(const TTempFolder& folder, const std::string& name = "shop.db") {
    std::string path = folder.Path() + "/" + name;
    vcl::TDatabase db(nullptr);
    db.SetDriverName("SQLITE");
    db.Params()->Add("PATH=" + path);
    db.Execute(kShopSchema);
    return path;
}

} // namespace sqltest
