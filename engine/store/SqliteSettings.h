// The settings store kept in one SQLite file, so the player's choices survive restarts.
// Reads behave exactly like MemorySettings; every write is committed before it returns.
// Most code wants OpenSettingsStore (SettingsStore.h), which also handles bad files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Settings.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

class SqliteSettings : public Settings {
  public:
    // Why a file could not serve as the store. NotADatabase: the file is corrupt, not a
    // database, or a database of something else; moving it aside and starting afresh is safe.
    // CannotWrite: the file or its folder cannot be opened for writing; the file is left alone.
    enum class Fault { None, NotADatabase, CannotWrite };
    struct Opened {
        std::unique_ptr<SqliteSettings> store;  // null unless fault is None
        Fault fault = Fault::None;
        std::string reason;  // SQLite's words, for the log line
    };

    // Opens the store file, creating it when absent. A write that fails later (disk full, a
    // lock held too long) writes one line to `log`, which must outlive the store; the store
    // then carries on in memory with every value it knew.
    static Opened Open(const std::string& file, Log& log);
    // Reads every setting of a store file that cannot be written, then lets the file go: the
    // store serves those values and keeps this run's changes in memory (inMemory() is true).
    static Opened OpenReadOnly(const std::string& file, Log& log);

    ~SqliteSettings() override;
    SqliteSettings(const SqliteSettings&) = delete;
    SqliteSettings& operator=(const SqliteSettings&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) override;
    float GetFloat(std::string_view key, float defaultValue = 0.f) override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    bool HasKey(std::string_view key) override;

    const std::string& file() const { return file_; }
    // True once a failed statement moved the store into memory for the rest of the run.
    bool inMemory() const { return db_ == nullptr; }

  private:
    struct Value {
        bool isInt;
        long long i;
        double f;
    };

    SqliteSettings(std::string file, Log& log) : file_(std::move(file)), log_(log) {}
    Fault Setup(std::string& reason);
    Fault SetupReadOnly(std::string& reason);
    Fault ReadAll(std::string& reason);
    // The steps both opening paths share; each leaves the file open when it fails.
    Fault CheckFile(std::string& reason);
    Fault CopyIntoMirror(std::string& reason);
    Fault Failed(int rc, std::string& reason);
    std::optional<Value> Fetch(std::string_view key);
    void Store(std::string_view key, const Value& value);
    void GiveUpFile(const char* doing);
    void Close();

    std::string file_;
    Log& log_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* read_ = nullptr;
    sqlite3_stmt* write_ = nullptr;
    // Every value loaded at open or written since: what the store serves if the file fails.
    MemorySettings mirror_;
};

}  // namespace engine
