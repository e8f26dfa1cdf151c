#include "engine/store/SqliteSettings.h"

#include <sqlite3.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

#include <climits>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {

// One table of key and value. The value column has no declared type, so SQLite keeps each
// value as written: an INTEGER stays an integer and a REAL stays a real, which is what lets
// "Speed" written as 3 read back as 3.0 and still read as 3 through GetInt.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, value)";
constexpr const char* kRead = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kWrite =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kReadAll = "SELECT key, value FROM settings";

// Result codes that mean the file itself is unusable as our store (as opposed to a folder
// or a lock that keeps us from writing it).
bool IsBadFile(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_ERROR:  // our fixed SQL only fails so when the file holds another schema
        case SQLITE_SCHEMA:
        case SQLITE_FORMAT:
        case SQLITE_MISMATCH:
            return true;
        default:
            return false;
    }
}

void BindKey(sqlite3_stmt* s, std::string_view key) {
    // A null pointer would bind SQL NULL, so an empty view still binds "".
    sqlite3_bind_text(s, 1, key.data() ? key.data() : "", int(key.size()), SQLITE_STATIC);
}

// Resets a statement on every way out, so the next use starts clean and holds no lock. It
// holds the member itself: giving up on the file finalizes the statement and nulls it.
struct ResetOnExit {
    sqlite3_stmt*& s;
    ~ResetOnExit() {
        if (!s) return;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

int ClampToInt(long long v) {
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v);
}

// A real read as an integer truncates, as a cast would; out-of-range values clamp instead of
// being undefined, since the file may hold anything.
int TruncateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v <= double(INT_MIN)) return INT_MIN;
    if (v >= double(INT_MAX)) return INT_MAX;
    return int(v);
}

}  // namespace

SqliteSettings::Opened SqliteSettings::Open(const std::string& file, Log& log) {
    Opened out;
    std::unique_ptr<SqliteSettings> store(new SqliteSettings(file, log));
    out.fault = store->Setup(out.reason);
    if (out.fault == Fault::None) out.store = std::move(store);
    return out;
}

SqliteSettings::Opened SqliteSettings::OpenReadOnly(const std::string& file, Log& log) {
    Opened out;
    std::unique_ptr<SqliteSettings> store(new SqliteSettings(file, log));
    out.fault = store->SetupReadOnly(out.reason);
    if (out.fault == Fault::None) out.store = std::move(store);
    return out;
}

SqliteSettings::Fault SqliteSettings::SetupReadOnly(std::string& reason) {
    int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        Close();
        return Fault::CannotWrite;
    }
    sqlite3_extended_result_codes(db_, 1);
    Fault fault = ReadAll(reason);
    Close();  // nothing is ever written to it: the values live in the mirror
    return fault;
}

// Checks the file and copies every setting into the mirror.
SqliteSettings::Fault SqliteSettings::ReadAll(std::string& reason) {
    Fault fault = CheckFile(reason);
    return fault == Fault::None ? CopyIntoMirror(reason) : fault;
}

// A truncated or scribbled file often opens fine and fails only when a page is read.
SqliteSettings::Fault SqliteSettings::CheckFile(std::string& reason) {
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return Failed(rc, reason);
    bool ok = true;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (!text || std::string_view(text) != "ok") {
            ok = false;
            reason = text ? text : "integrity check failed";
        }
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return Failed(rc, reason);
    return ok ? Fault::None : Fault::NotADatabase;
}

SqliteSettings::Fault SqliteSettings::CopyIntoMirror(std::string& reason) {
    sqlite3_stmt* all = nullptr;
    int rc = sqlite3_prepare_v2(db_, kReadAll, -1, &all, nullptr);
    if (rc != SQLITE_OK) return Failed(rc, reason);
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
        auto* k = static_cast<const char*>(sqlite3_column_blob(all, 0));
        std::string key(k ? k : "", size_t(sqlite3_column_bytes(all, 0)));
        int type = sqlite3_column_type(all, 1);
        if (type == SQLITE_INTEGER)
            mirror_.SetInt(key, ClampToInt(sqlite3_column_int64(all, 1)));
        else if (type == SQLITE_FLOAT)
            mirror_.SetFloat(key, float(sqlite3_column_double(all, 1)));
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) return Failed(rc, reason);
    return Fault::None;
}

// What a failed step of opening says: the reason, and whether the file is unusable as a
// store or only out of reach.
SqliteSettings::Fault SqliteSettings::Failed(int rc, std::string& reason) {
    reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return IsBadFile(rc) ? Fault::NotADatabase : Fault::CannotWrite;
}

SqliteSettings::Fault SqliteSettings::Setup(std::string& reason) {
    auto failed = [&](int rc) {
        Fault kind = Failed(rc, reason);
        Close();
        return kind;
    };

    int rc =
        sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        Close();
        return Fault::CannotWrite;
    }
    sqlite3_extended_result_codes(db_, 1);
    // SQLite quietly opens a file it may not write read-only; that is a store we cannot use.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        Close();
        reason = "the file is read-only";
        return Fault::CannotWrite;
    }
    // Another running copy of the game may hold the lock for a moment.
    sqlite3_busy_timeout(db_, 1000);

    // The default rollback journal with full sync: every write is its own committed
    // statement, on disk before SetInt returns, and the store stays one file (one rename moves
    // a bad one aside). Writes are a few menu clicks a run, so WAL would buy nothing.
    rc = sqlite3_exec(db_, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL", nullptr,
                      nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);

    Fault fault = CheckFile(reason);
    if (fault != Fault::None) {
        Close();
        return fault;
    }

    rc = sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    if ((rc = sqlite3_prepare_v2(db_, kRead, -1, &read_, nullptr)) != SQLITE_OK) return failed(rc);
    if ((rc = sqlite3_prepare_v2(db_, kWrite, -1, &write_, nullptr)) != SQLITE_OK)
        return failed(rc);

    fault = CopyIntoMirror(reason);
    if (fault != Fault::None) Close();
    return fault;
}

SqliteSettings::~SqliteSettings() {
    Close();
}

void SqliteSettings::Close() {
    sqlite3_finalize(read_);
    sqlite3_finalize(write_);
    read_ = write_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteSettings::GiveUpFile(const char* doing) {
    log_.Write("settings store: cannot " + std::string(doing) + " " + file_ + " (" +
               sqlite3_errmsg(db_) + "); settings from now on last only this run");
    Close();
}

std::optional<SqliteSettings::Value> SqliteSettings::Fetch(std::string_view key) {
    ResetOnExit reset{read_};
    BindKey(read_, key);
    int rc = sqlite3_step(read_);
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) {
        GiveUpFile("read");
        return std::nullopt;  // the caller asks the mirror instead
    }
    switch (sqlite3_column_type(read_, 0)) {
        case SQLITE_INTEGER:
            return Value{true, sqlite3_column_int64(read_, 0), 0.0};
        case SQLITE_FLOAT:
            return Value{false, 0, sqlite3_column_double(read_, 0)};
        default:
            return std::nullopt;  // text or blob put there by hand: not a setting
    }
}

int SqliteSettings::GetInt(std::string_view key, int defaultValue) {
    if (db_) {
        auto v = Fetch(key);
        if (v) return v->isInt ? ClampToInt(v->i) : TruncateToInt(v->f);
        if (db_) return defaultValue;
    }
    return mirror_.GetInt(key, defaultValue);
}

float SqliteSettings::GetFloat(std::string_view key, float defaultValue) {
    if (db_) {
        auto v = Fetch(key);
        if (v) return v->isInt ? float(v->i) : float(v->f);
        if (db_) return defaultValue;
    }
    return mirror_.GetFloat(key, defaultValue);
}

bool SqliteSettings::HasKey(std::string_view key) {
    if (db_) {
        auto v = Fetch(key);
        if (db_) return v.has_value();
    }
    return mirror_.HasKey(key);
}

void SqliteSettings::Store(std::string_view key, const Value& value) {
    if (!db_) return;
    ResetOnExit reset{write_};
    BindKey(write_, key);
    if (value.isInt)
        sqlite3_bind_int64(write_, 2, value.i);
    else
        sqlite3_bind_double(write_, 2, value.f);
    if (sqlite3_step(write_) != SQLITE_DONE) {
        GiveUpFile("write");
        return;
    }
#if defined(__EMSCRIPTEN__)
    // In a browser the file lives in memory until the page copies its folder to IndexedDB:
    // every committed write is copied at once, so a tab closed now keeps it.
    MAIN_THREAD_ASYNC_EM_ASM({
        if (Module["deadgazeFlush"]) Module["deadgazeFlush"]();
    });
#endif
}

void SqliteSettings::SetInt(std::string_view key, int value) {
    mirror_.SetInt(key, value);
    Store(key, Value{true, value, 0.0});
}

void SqliteSettings::SetFloat(std::string_view key, float value) {
    mirror_.SetFloat(key, value);
    Store(key, Value{false, 0, double(value)});
}

}  // namespace engine
