// The whole run of dirsurvey beside the tools a user would compare it with: `du -s` on host
// The whole run of dirsurvey beside the tools a user would compare it with: `du -s` on host
// folders, `mdir -/ -a` on FAT images, dirsurvey itself on the raw image for the same image in
// a container (a dynamic VHD, qcow2, gzip), and the floor: on host folders the floor walker
// (floor_walker.cc, the least work that reads the tree), on raw images the FAT floor
// (fat_floor.cc). Makes its trees once (kept in a cache
// folder), then times the commands in turn, several times, and prints the medians, dirsurvey's
// ratios to the others and its peak memory.
//
//   whole_run_bench [--trees DIR] [--runs N] [--only NAME] [--binary PATH]
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bump when the trees change, so that an old cache is made again.
constexpr const char* kTreesVersion = "1";

/// A folder tree: a root with `tops` directories, `subs` directories spread over them, and
/// `files` files in every directory, the root too unless `bare_root` (a FAT16 root holds 512
/// slots at most).
struct Shape {
  int tops = 0;
  int subs = 0;
  int files = 0;
  bool bare_root = false;
  bool long_names = false;  // every file name 250 bytes long
  int directories() const { return 1 + tops + subs; }
  long long total_files() const {
    return static_cast<long long>(directories() - (bare_root ? 1 : 0)) * files;
  }
};

/// One measurement: a tree (or an image of one) and what it is compared with.
struct Case {
  std::string name;
  std::string title;
  Shape shape;
  bool image = false;  // a FAT image made of the tree, compared with mdir
  int fat_bits = 0;
  bool cold = false;           // the page cache dropped before every command
  int runs = 0;                // 0: the --runs figure
  const char* cpus = nullptr;  // every command held to these processors (taskset -c)
  std::string container{};     // "vhd", "qcow2", "gz": the image of case `base` made into it, and
  std::string base{};          // compared with dirsurvey on that raw image
};

const char* const kExtensions[] = {"txt", "exe", "com", "bat", "doc",
                                   "jpg", "zip", "c",   "h",   "dat"};

bool WriteFile(const fs::path& path, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string bytes(size, 'x');
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

// The files of one directory: short names of every kind and, one in five, a long name that
// needs an alias; one in eight holds a few bytes, the others are empty, so that a million of
// them fit on a small disk.
bool FillDirectory(const fs::path& dir, int files, bool long_names) {
  for (int f = 0; f < files; ++f) {
    std::string name = f % 5 == 0 ? "A longer file name " + std::to_string(f) + ".text"
                                  : "f" + std::to_string(100000 + f) + "." + kExtensions[f % 10];
    if (long_names) name = std::string(250 - name.size(), 'n') + name;
    size_t size = f % 8 == 0 ? static_cast<size_t>((f * 37) % 3000 + 1) : 0;
    if (!WriteFile(dir / name, size)) return false;
  }
  return true;
}

bool MakeTree(const fs::path& root, const Shape& shape) {
  std::error_code failure;
  fs::create_directories(root, failure);
  if (failure || !FillDirectory(root, shape.bare_root ? 0 : shape.files, shape.long_names))
    return false;
  for (int t = 0; t < shape.tops; ++t) {
    char top[16];
    std::snprintf(top, sizeof top, "top%02d", t);
    fs::path top_path = root / top;
    if (!fs::create_directory(top_path, failure) ||
        !FillDirectory(top_path, shape.files, shape.long_names)) {
      return false;
    }
    int subs = shape.subs / shape.tops + (t < shape.subs % shape.tops ? 1 : 0);
    for (int s = 0; s < subs; ++s) {
      char sub[16];
      std::snprintf(sub, sizeof sub, s % 4 == 0 ? "Sub dir %02d" : "sub%02d", s);
      fs::path sub_path = top_path / sub;
      if (!fs::create_directory(sub_path, failure) ||
          !FillDirectory(sub_path, shape.files, shape.long_names)) {
        return false;
      }
    }
  }
  return true;
}

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The tree or image of `c` in `cache`, made when it is not there yet.
std::optional<fs::path> Prepare(const Case& c, const fs::path& cache) {
  fs::path target = cache / (!c.container.empty() ? c.name + "." + c.container
                             : c.image            ? c.name + ".img"
                                                  : c.name);
  fs::path done = cache / (c.name + ".done");
  std::ifstream marker(done);
  std::string version;
  if (marker >> version && version == kTreesVersion && fs::exists(target)) return target;
  std::fflush(stdout);
  std::fprintf(stderr, "making %s in %s ...\n", c.title.c_str(), target.c_str());
  std::error_code ignored;
  fs::remove_all(target, ignored);
  if (!c.container.empty()) {
    fs::path raw = cache / (c.base + ".img");
    std::string from = Quote(raw.string()), to = Quote(target.string());
    std::string command = c.container == "gz"
                              ? "gzip -c " + from + " > " + to
                              : "qemu-img convert -O " +
                                    std::string(c.container == "vhd" ? "vpc" : c.container) + " " +
                                    from + " " + to;
    if (!fs::exists(raw) || Shell(command) != 0) return std::nullopt;
  } else if (!c.image) {
    if (!MakeTree(target, c.shape)) return std::nullopt;
  } else {
    fs::path staging = cache / (c.name + ".staging");
    fs::remove_all(staging, ignored);
    // mkfs.fat picks the cluster size; 1 GiB makes a FAT32 volume, 256 MiB a FAT16 one.
    std::string size = c.fat_bits == 32 ? "1048576" : "262144";
    if (!MakeTree(staging, c.shape) ||
        Shell("mkfs.fat -C -F " + std::to_string(c.fat_bits) + " " + Quote(target.string()) + " " +
              size + " >/dev/null") != 0 ||
        Shell("cd " + Quote(staging.string()) + " && MTOOLS_SKIP_CHECK=1 mcopy -s -i " +
              Quote(target.string()) + " * ::/") != 0) {
      return std::nullopt;
    }
    fs::remove_all(staging, ignored);
  }
  std::ofstream(done) << kTreesVersion << "\n";
  return target;
}

/// What one command took.
struct Timing {
  double seconds = 0;
  long peak_kib = 0;
  bool ok = false;
};

bool DropCaches() {
  sync();
  std::ofstream drop("/proc/sys/vm/drop_caches");
  drop << "3\n";
  drop.flush();
  return static_cast<bool>(drop);
}

Timing Run(const std::vector<std::string>& args, bool cold) {
  if (cold) DropCaches();
  Timing timing;
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    timing.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timing.peak_kib = usage.ru_maxrss;
    timing.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return timing;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Machine(const fs::path& cache) {
  std::string model = "an unknown processor";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  struct utsname system {};
  uname(&system);
  struct statfs figures {};
  std::string where = "?";
  if (statfs(cache.c_str(), &figures) == 0) {
    switch (static_cast<uint32_t>(figures.f_type)) {
      case 0xEF53: where = "ext4"; break;
      case 0x01021994: where = "tmpfs"; break;
      case 0x9123683E: where = "btrfs"; break;
      case 0x58465342: where = "xfs"; break;
      default: where = "a file system of type " + std::to_string(figures.f_type); break;
    }
  }
  return model + ", " + std::to_string(online) + " cores (" + std::to_string(usable) +
         " usable), " + system.sysname + " " + system.release + ", trees on " + where + " in " +
         cache.string();
}

std::string Grouped(long long value) {
  std::string digits = std::to_string(value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

fs::path DefaultCache() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  fs::path base = xdg != nullptr && *xdg != '\0' ? fs::path(xdg)
                  : home != nullptr              ? fs::path(home) / ".cache"
                                                 : fs::temp_directory_path();
  return base / "dirsurvey-bench";
}

}  // namespace

int main(int argc, char** argv) {
  fs::path cache = DefaultCache();
  std::string binary = DIRSURVEY_BINARY;
  std::string floor = FLOOR_WALKER;
  std::string only;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool value = i + 1 < argc;
    if (arg == "--trees" && value) {
      cache = argv[++i];
    } else if (arg == "--runs" && value) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--only" && value) {
      only = argv[++i];
    } else if (arg == "--binary" && value) {
      binary = argv[++i];
    } else {
      std::fprintf(
          stderr,
          "usage: %s [--trees DIR] [--runs N] [--only NAME] [--binary PATH]\n"
          "Times dirsurvey --headless --keys q against du -s and mdir -/ -a, and the floor\n"
          "walker or the FAT floor, on trees it\n"
          "makes once in DIR (default %s).\n",
          argv[0], DefaultCache().c_str());
      return 2;
    }
  }
  std::error_code failure;
  fs::create_directories(cache, failure);
  bool can_drop = access("/proc/sys/vm/drop_caches", W_OK) == 0;

  const Shape k100k{10, 259, 370}, k1m{10, 259, 3700}, wide{36, 0, 27000};
  const Shape worst{10, 259, 10000, false, true};
  std::vector<Case> cases = {
      {"version", "--version, beside du --version", {0, 0, 0}},
      {"empty", "an empty folder", {0, 0, 0}},
      {"ten", "a folder of 10 files", {0, 0, 10}},
      {"100k", "270 dirs x 370 files, warm", k100k},
      {"100k", "270 dirs x 370 files, cold", k100k, false, 0, true},
      {"100k", "270 dirs x 370 files, 2 processors", k100k, false, 0, false, 0, "0,1"},
      {"1m", "270 dirs x 3,700 files", k1m, false, 0, false, 3},
      {"wide", "37 dirs x 27,000 files", wide, false, 0, false, 3},
      {"flat", "one directory of 1,000,000 files", {0, 0, 1000000}, false, 0, false, 3},
      {"worst", "270 dirs x 10,000 files, 250-byte names", worst, false, 0, false, 3},
      {"fat16", "FAT16 image, 54 dirs x 370 files", {4, 50, 370, true}, true, 16},
      {"fat32", "FAT32 image, 270 dirs x 370 files", k100k, true, 32},
      {"fat32-vhd", "the FAT32 image as a dynamic VHD", k100k, true, 32, false, 0, nullptr, "vhd",
       "fat32"},
      {"fat32-qcow2", "the FAT32 image as qcow2", k100k, true, 32, false, 0, nullptr, "qcow2",
       "fat32"},
      {"fat32-gz", "the FAT32 image as .gz", k100k, true, 32, false, 3, nullptr, "gz", "fat32"},
  };

  std::printf("%s\n\n", Machine(cache).c_str());
  std::printf("%-40s %11s  %-11s %10s %10s %10s %6s %6s %10s\n", "tree", "files", "reference",
              "its time", "floor", "dirsurvey", "ratio", "floor", "peak RSS");
  long empty_kib = 0;
  for (const Case& c : cases) {
    if (!only.empty() && c.name != only) continue;
    if (c.cold && !can_drop) {
      std::printf("%-36s (no cold cache: /proc/sys/vm/drop_caches is not writable)\n",
                  c.title.c_str());
      continue;
    }
    // The start-up alone: no tree, both programs asked for their version.
    const bool version = c.name == "version";
    std::optional<fs::path> source = version ? std::optional<fs::path>(cache) : Prepare(c, cache);
    if (!source) {
      std::printf("%-36s (could not be made)\n", c.title.c_str());
      continue;
    }
    std::vector<std::string> ours = {binary, "--headless", "--keys", "q", source->string()};
    if (version) ours = {binary, "--version"};
    std::vector<std::string> theirs =
        version                ? std::vector<std::string>{"du", "--version"}
        : !c.container.empty() ? std::vector<std::string>{binary, "--headless", "--keys", "q",
                                                          (cache / (c.base + ".img")).string()}
        : c.image ? std::vector<std::string>{"mdir", "-/", "-a", "-i", source->string(), "::"}
                  : std::vector<std::string>{"du", "-s", source->string()};
    // The floor: the walker on a host folder, the FAT floor on a raw image; a container has none.
    std::vector<std::string> least = {c.image ? FAT_FLOOR : floor, source->string()};
    bool has_floor = c.container.empty() && !version;
    if (c.cpus != nullptr) {
      for (std::vector<std::string>* command : {&ours, &theirs, &least}) {
        command->insert(command->begin(), {"taskset", "-c", c.cpus});
      }
    }
    std::vector<double> our_times, their_times, floor_times;
    long peak = 0;
    bool ok = true;
    Run(ours, false);  // once to warm up
    Run(theirs, false);
    for (int r = 0; r < (c.runs > 0 ? std::min(c.runs, runs) : runs); ++r) {
      Timing reference = Run(theirs, c.cold);
      if (has_floor) {
        Timing bare = Run(least, c.cold);
        ok = ok && bare.ok;
        floor_times.push_back(bare.seconds);
      }
      Timing run = Run(ours, c.cold);
      ok = ok && reference.ok && run.ok;
      their_times.push_back(reference.seconds);
      our_times.push_back(run.seconds);
      peak = std::max(peak, run.peak_kib);
    }
    double mine = Median(our_times), reference = Median(their_times);
    double bare = Median(floor_times);
    std::string rss =
        std::to_string(peak / 1024) + "." + std::to_string(peak % 1024 * 10 / 1024) + " MiB";
    if (c.name == "empty") empty_kib = peak;
    if (c.name == "ten" && empty_kib > 0) {
      rss += " (" + std::to_string(100 * (peak - empty_kib) / empty_kib) + " % over empty)";
    }
    char floor_text[32] = "-", floor_ratio[16] = "-";
    if (bare > 0) {
      std::snprintf(floor_text, sizeof floor_text, "%7.2f ms", bare * 1000);
      std::snprintf(floor_ratio, sizeof floor_ratio, "%.2f", mine / bare);
    }
    std::printf("%-40s %11s  %-11s %7.2f ms %10s %7.2f ms %6.2f %6s %10s%s\n", c.title.c_str(),
                Grouped(c.shape.total_files()).c_str(),
                version                ? "du"
                : !c.container.empty() ? "raw image"
                : c.image              ? "mdir -/ -a"
                                       : "du -s",
                reference * 1000, floor_text, mine * 1000, reference > 0 ? mine / reference : 0,
                floor_ratio, rss.c_str(), ok ? "" : "  (a command failed)");
    std::fflush(stdout);
  }
  return 0;
}
