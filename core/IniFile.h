// The configuration file reader and writer: config.ini is read whole into memory at start-up,
// answered and changed in memory, and written back whole at exit.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Names and values are narrow text in the ANSI code page, kept exactly as read: nothing is
// trimmed. Section and value indexes are -1 when not found.
class CIniFile {
  public:
    explicit CIniFile(std::wstring path);
    virtual ~CIniFile();

    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    const std::wstring& Path() const { return path_; }
    void SetPath(std::wstring path) { path_ = std::move(path); }

    // Reads the file into memory (added to what is already held). True when it was read to its
    // end and holds at least one section; what was read before a failure stays in memory.
    bool Load();
    // Replaces the file with the normal form of the content in memory. True when written.
    // A file that exists but could not be read by Load is left untouched (false): its content is
    // unknown, so overwriting it would lose it.
    bool Save();

    // Load and Save without the file: `bytes` is the file's content.
    bool LoadFromText(std::string_view bytes);
    std::string SaveToText() const;

    int FindSection(std::string_view section) const;
    int FindEntry(int section, std::string_view name) const;
    // Appends an empty section even when one of that name exists; returns its index.
    int AddSection(std::string_view section);
    // Stores a value, making the section and the value when `create` is set; false when missing.
    bool SetEntry(std::string_view section, std::string_view name, std::string_view value,
                  bool create);
    std::string GetEntry(std::string_view section, std::string_view name,
                         std::string_view defaultValue) const;
    // The value read as a decimal integer (leading white space and a sign accepted, digits up to
    // the first other character, no digits = 0), or the default when missing.
    int GetEntryInt(std::string_view section, std::string_view name, int defaultValue) const;
    // Appends a comment to the first section of that name; false when there is none.
    bool AddSectionComment(std::string_view section, std::string_view comment);
    void AddHeaderComment(std::string_view comment);
    // The text in lower case (ASCII letters) when names are compared without regard to case.
    std::string FoldCase(std::string_view text) const;

    // A value line as it was read from the text: its name as written and its line number (1 for
    // the first line). For a section whose every name the program knows, so that a misspelt
    // name or a line without "=" is refused with its line rather than read as a missing value.
    struct LoadedEntry {
        std::string name;
        int line = 0;
    };
    std::vector<LoadedEntry> LoadedEntries(std::string_view section) const;

  private:
    struct Section {
        std::vector<std::string> names;
        std::vector<std::string> values;
        std::vector<std::string> comments;
        // Folded name -> index of its first value, so that a lookup does not walk the section.
        std::unordered_map<std::string, int> firstEntry;
    };

    bool caseInsensitive_ = true;
    std::wstring path_;
    std::vector<Section> sections_;
    std::vector<std::string> sectionNames_;
    // Folded name -> index of the first section of that name: every line read looks its section
    // up, and a walk over all sections made loading a large file quadratic.
    std::unordered_map<std::string, int> firstSection_;
    std::vector<std::string> headerComments_;
    // The file from the first line reading could not understand to its end, byte for byte, so
    // that the write-back keeps lines this program does not know.
    std::string unreadText_;
    bool fileUnreadable_ = false;
    // Folded section name -> the value lines read into it, in file order.
    std::unordered_map<std::string, std::vector<LoadedEntry>> loadedEntries_;
};
