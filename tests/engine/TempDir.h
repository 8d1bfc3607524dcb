// A fresh folder for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Creates a uniquely named folder on construction and removes it on destruction, while Write and
// Read take paths relative to it.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp fills in the six X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/foyer-engine-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made ? made : "/tmp";
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& rel) const { return m_Path + "/" + rel; }

    void Write(const std::string& rel, const std::string& contents) const
    {
        std::filesystem::path p = m_Path + "/" + rel;
        // Lets a test write a nested path without creating its folders first.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
    }
    std::string Read(const std::string& rel) const
    {
        // A missing file reads as an empty string, just like an empty one.
        std::ifstream in(m_Path + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_Path;
};
