// A private folder under /tmp for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/foyer-test-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary folder could be made");
        m_Path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_Path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    // The full path of a name inside the folder.
    std::string File(const std::string& rel) const { return m_Path + "/" + rel; }

    // Writes a file inside the folder (its folders are made).
    void Write(const std::string& rel, const std::string& contents) const
    {
        std::filesystem::path p = File(rel);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
    }
    std::string Read(const std::string& rel) const
    {
        std::ifstream in(File(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_Path;
};
