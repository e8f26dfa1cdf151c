// The settings store seen by the game: integers and floats by key, kept across scenes and
// runs. A key never written reads as the default the reader passes (0 for an integer read
// without one); an integer read as a float reads as that number ("Speed" written as 3 reads
// 3.0). The engine/store module keeps them in a file; MemorySettings keeps them in memory.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Settings {
  public:
    virtual ~Settings() = default;
    virtual int GetInt(std::string_view key, int defaultValue = 0) = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.f) = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual bool HasKey(std::string_view key) = 0;
};

class MemorySettings : public Settings {
  public:
    int GetInt(std::string_view key, int defaultValue = 0) override;
    float GetFloat(std::string_view key, float defaultValue = 0.f) override;
    void SetInt(std::string_view key, int value) override { values_[std::string(key)] = value; }
    void SetFloat(std::string_view key, float value) override { values_[std::string(key)] = value; }
    bool HasKey(std::string_view key) override { return values_.count(std::string(key)) > 0; }

  private:
    std::map<std::string, std::variant<int, float>, std::less<>> values_;
};

}  // namespace engine
