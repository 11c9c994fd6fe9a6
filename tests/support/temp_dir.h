#pragma once
// Test helpers: a temporary folder removed at the end, file writes, and running a Python snippet
// (the independent archive producer) with arguments.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace VelmoraTest {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / ("velmora-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `python3 script args...`; returns the exit status.
inline int RunPython(const TempDir& dir, const std::string& script, const std::string& args = "") {
    const std::string file = dir / "script.py";
    WriteFile(file, script);
    return std::system(("python3 '" + file + "' " + args).c_str());
}

// 'text' for a shell command line (paths here never hold quotes).
inline std::string Quoted(const std::string& text) {
    std::string out(1, '\'');
    out.append(text);
    out.push_back('\'');
    return out;
}

inline int Run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace VelmoraTest
