// Headless runs of the real binary and the snapshot reader.
#include "support/headless_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/render/cp437_unicode.h"
#include "support/temp_dir.h"

namespace testing_support {

// Runs the binary through a shell command in a temporary folder, then parses the numbered snapshot
// files it wrote into characters, attributes and a bell count. Rows are held as one code point per
// element, so columns index them directly, and the accessors turn them back into UTF-8. Positions
// count from 1, and one outside the snapshot gives an empty string or -1.
std::string ToUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) app::AppendUtf8(c, out);
  return out;
}

std::u32string FromUtf8(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    // The loop header has no increment: a successful decode has to move i itself, and a failed one
    // is stepped over by a single byte.
    if (!app::DecodeUtf8(text, &i, &c)) {
      c = U'\uFFFD';  // a malformed byte, which no snapshot holds
      ++i;
    }
    out += c;
  }
  return out;
}

std::string Snapshot::Text(int row, int column, int length) const {
  if (row < 1 || row > height()) return "";
  const std::u32string& line = rows[row - 1];
  if (column < 1 || static_cast<size_t>(column - 1) >= line.size()) return "";
  // substr clips at the end of the row, so a length that is too long gives a shorter string.
  return ToUtf8(line.substr(column - 1, length));
}

std::string Snapshot::Row(int row) const {
  return row >= 1 && row <= height() ? ToUtf8(rows[row - 1]) : "";
}

int Snapshot::Attribute(int row, int column) const {
  // No cell can be mistaken for -1, since two hex digits give 0 to 255.
  if (row < 1 || row > static_cast<int>(attributes.size())) return -1;
  const auto& line = attributes[row - 1];
  if (column < 1 || column > static_cast<int>(line.size())) return -1;
  return line[column - 1];
}

std::vector<Snapshot> ReadSnapshots(const std::string& dir) {
  std::vector<Snapshot> snapshots;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "snap-%03d.txt", n);
    std::ifstream in(std::filesystem::path(dir) / name);
    // The first missing number ends the list, so files after a gap are not read and an empty
    // folder gives no snapshots.
    if (!in) break;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    Snapshot snap;
    size_t i = 0;
    for (; i < lines.size() && !lines[i].empty(); ++i) snap.rows.push_back(FromUtf8(lines[i]));
    // The ++i steps over the blank line that ended the character rows; without it this loop would
    // stop at once.
    for (++i; i < lines.size() && !lines[i].empty(); ++i) {
      std::vector<int> cells;
      // Two hex digits make one cell: "1F07" becomes 31 and 7, and an odd last digit is ignored.
      for (size_t k = 0; k + 1 < lines[i].size(); k += 2) {
        cells.push_back(std::stoi(lines[i].substr(k, 2), nullptr, 16));
      }
      snap.attributes.push_back(cells);
    }
    for (++i; i < lines.size(); ++i) {
      if (lines[i].rfind("bells: ", 0) == 0) snap.bells = std::stoi(lines[i].substr(7));
    }
    snapshots.push_back(std::move(snap));
  }
  return snapshots;
}

HeadlessRun RunHeadless(const std::vector<std::string>& args, const std::string& keys) {
  TempDir work;
  std::string snaps = (work.path() / "snaps").string();
  std::string errors = (work.path() / "stderr.txt").string();
  std::string command = ShellQuote(DIRSURVEY_BINARY) + " --headless --keys " + ShellQuote(keys) +
                        " --snapshots " + ShellQuote(snaps);
  for (const std::string& arg : args) command += " " + ShellQuote(arg);
  command += " </dev/null >/dev/null 2>" + ShellQuote(errors);
  HeadlessRun run;
  run.status = RunCommand(command);
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  run.error_output = text.str();
  // Read into memory now, because the folder belongs to work, which ends with this function.
  run.snapshots = ReadSnapshots(snaps);
  return run;
}

}  // namespace testing_support
