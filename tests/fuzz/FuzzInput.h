#pragma once
// What the fuzz targets share: the entry point every target defines, a
// reader that takes choices and chunks from the fuzzer's bytes, and a file
// for the parsers that read from disk.
//
// A target is built twice: with libFuzzer in the fuzz build (clang, its own
// build folder), and in the ordinary build with a driver of our own that
// replays the target's seed corpus, so that every build compiles the
// targets and every test run passes the seeds through them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Reads the fuzzer's bytes front to back; past the end every read gives 0
// or nothing.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return m_rest.empty(); }
  std::uint8_t Byte() {
    if (m_rest.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(m_rest.front());
    m_rest.remove_prefix(1);
    return b;
  }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
  // One of n choices (n > 0).
  std::size_t Pick(std::size_t n) { return Byte() % n; }
  // The next n bytes (fewer at the end).
  std::string_view Take(std::size_t n) {
    const std::string_view chunk = m_rest.substr(0, n);
    m_rest.remove_prefix(chunk.size());
    return chunk;
  }
  // A chunk as long as the next byte says.
  std::string_view Chunk() { return Take(Byte()); }
  // Everything not read yet.
  std::string_view Rest() {
    const std::string_view rest = m_rest;
    m_rest = {};
    return rest;
  }

 private:
  std::string_view m_rest;
};

// A file of this process in a folder of its own, for parsers that read
// files; Write replaces its content.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name);
  const std::filesystem::path& Path() const { return m_path; }
  // The folder of the file (empty besides it).
  std::filesystem::path Folder() const { return m_path.parent_path(); }
  void Write(std::string_view content) const;

 private:
  std::filesystem::path m_path;
};

// The cancel a check asks between its blocks, told by the input: from its
// nth ask on it says stop (never for 0).
class StopAt {
 public:
  explicit StopAt(int nAt) : m_nAt(nAt) {}
  std::function<bool()> Ask() {
    return [this] {
      m_bStopped = m_nAt != 0 && ++m_nAsked >= m_nAt;
      return m_bStopped;
    };
  }
  // Whether it said stop.
  bool Stopped() const { return m_bStopped; }

 private:
  int m_nAt;
  int m_nAsked = 0;
  bool m_bStopped = false;
};

// Stops the run when a property of the code under test does not hold: the
// fuzzer reports it as a crash, with the input that broke it.
[[noreturn]] void Broken(const char* what);
inline void Require(bool bHolds, const char* what) {
  if (!bHolds) Broken(what);
}

}  // namespace fuzz
