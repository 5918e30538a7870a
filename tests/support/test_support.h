#pragma once
// Small helpers shared by the test programs.
#include <filesystem>
#include <string>

// A fresh empty folder under the build tree's scratch area, removed at exit of the scope.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name);
  ~ScratchDir();
  const std::filesystem::path& path() const { return dir; }
  std::filesystem::path operator/(const std::string& name) const { return dir / name; }
  void Write(const std::string& name, const std::string& contents) const;

 private:
  std::filesystem::path dir;
};

// Changes the working directory for the scope (the program reads its files from there).
class WorkingDir {
 public:
  explicit WorkingDir(const std::filesystem::path& dir);
  ~WorkingDir();

 private:
  std::filesystem::path saved;
};

// Path of a file of the real .x corpus; empty when the corpus is not there.
std::filesystem::path CorpusFile(const std::string& relative);
std::filesystem::path SourceFile(const std::string& relative);

// A parameterised case's name made from the text its row is known by (a file name, say):
// letters and digits kept, every other character '_'; "Empty" for an empty text.
std::string TestNameFrom(const std::string& text);
