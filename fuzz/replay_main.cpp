// Runs a fuzz target, built with the ordinary compiler and without libFuzzer, once on
// every seed and once on every dictionary entry, so that the suite sees a seed that
// breaks a rule (the target aborts) without a fuzzing run.
//
//   replay_TARGET [--dict FILE] SEEDS...   each SEEDS a file or a directory of them
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
// Only some targets have it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

bool read_file(const std::string& path, std::string* bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  char buffer[65536];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, f)) bytes->append(buffer, got);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The seed files: the path itself, or the regular files of the directory in the order
// of their names.
bool seed_files(const std::string& path, std::vector<std::string>* files) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    files->push_back(path);
    return true;
  }
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string file = path + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(file);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  files->insert(files->end(), names.begin(), names.end());
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The entries of a libFuzzer dictionary: one [name=]"text" a line, with the escapes
// \\ \" and \xHH; blank lines and "#" comments skipped. False, naming the line, for
// one that is none of these.
bool dictionary_entries(const std::string& path, std::vector<std::string>* entries) {
  std::string text;
  if (!read_file(path, &text)) {
    std::fprintf(stderr, "replay: cannot read the dictionary %s\n", path.c_str());
    return false;
  }
  std::size_t line_start = 0;
  for (int line_number = 1; line_start < text.size(); ++line_number) {
    std::size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    std::string line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    std::size_t at = line.find_first_not_of(" \t\r");
    if (at == std::string::npos || line[at] == '#') continue;
    std::size_t quote = line.find('"', at);
    std::size_t last = line.find_last_not_of(" \t\r");
    bool ok = quote != std::string::npos && last > quote && line[last] == '"';
    std::string entry;
    for (std::size_t i = quote + 1; ok && i < last; ++i) {
      if (line[i] != '\\') {
        entry += line[i];
      } else if (i + 1 < last && (line[i + 1] == '\\' || line[i + 1] == '"')) {
        entry += line[++i];
      } else if (i + 3 < last && line[i + 1] == 'x' && hex_value(line[i + 2]) >= 0 && hex_value(line[i + 3]) >= 0) {
        entry += static_cast<char>(hex_value(line[i + 2]) * 16 + hex_value(line[i + 3]));
        i += 3;
      } else {
        ok = false;
      }
    }
    if (!ok) {
      std::fprintf(stderr, "replay: %s:%d: not a dictionary entry\n", path.c_str(), line_number);
      return false;
    }
    entries->push_back(entry);
  }
  return true;
}

void run_one(const std::string& input) {
  // A copy of its own, so that a read past the end is one past this input alone.
  std::vector<uint8_t> data(input.begin(), input.end());
  LLVMFuzzerTestOneInput(data.data(), data.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> seeds, dictionary;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dict") == 0 && i + 1 < argc) {
      if (!dictionary_entries(argv[++i], &dictionary)) return 2;
    } else {
      paths.push_back(argv[i]);
    }
  }
  for (const char* path : paths) {
    if (!seed_files(path, &seeds)) {
      std::fprintf(stderr, "replay: no seeds at %s\n", path);
      return 2;
    }
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "replay: no seeds given\n");
    return 2;
  }
  // Every input read before the target starts: its set-up may change the directory.
  std::vector<std::string> inputs(seeds.size());
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    if (!read_file(seeds[i], &inputs[i])) {
      std::fprintf(stderr, "replay: cannot read %s\n", seeds[i].c_str());
      return 2;
    }
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::fprintf(stderr, "replay: %s\n", seeds[i].c_str());
    run_one(inputs[i]);
  }
  for (const std::string& entry : dictionary) {
    std::fprintf(stderr, "replay: a dictionary entry of %zu bytes\n", entry.size());
    run_one(entry);
  }
  std::printf("replayed %zu seeds and %zu dictionary entries\n", seeds.size(), dictionary.size());
  return 0;
}
