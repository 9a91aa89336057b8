// quillmere-datagen: builds the demo data set of the game folder from the sources in
// this folder.
//
//   quillmere-datagen --game-dir DIR --work-dir DIR [--lame PATH] [--font-source TTF]
//                     [--pack TOOL] [--script-source DIR] [--only STEP,...]
//   quillmere-datagen --contact-sheet FILE
//
// Steps, all by default: folders (data, script, sound, music, font), images (the 54
// PNGs and their list, in the work folder), sounds (sound/SE0.wav ... SE15.wav),
// music (music/BGM0.mp3 ... BGM5.mp3, encoded with lame from WAVs in the work
// folder), icon (exe.ico), font (font/PelkR04N_.TTF, a copy of --font-source), pack
// (data/MainData.bin from the listed images, made by the package tool) and script
// (the table files of script/, compiled from the sources in --script-source).
// Steps that need a tool or a file that was not given are an error.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/datagen/audio.h"
#include "tools/datagen/ico.h"
#include "tools/datagen/images.h"
#include "tools/datagen/script.h"
#include "tools/datagen/sheets.h"

// Builds the game folder by running a fixed table of steps, each a function that takes the parsed
// Options and returns false after printing what went wrong. main fills the Options, checks the
// chosen step names, then runs the steps in table order and stops at the first failure. Steps hand
// results to each other only through files: WriteImages leaves PNGs and a list in the work folder,
// and Pack reads that list later. Drawing and synthesis are spread over threads by Parallel, while
// outside programs go through Spawn and Wait. The contact sheet is a separate mode that runs none
// of the steps.
extern char** environ;

namespace fs = std::filesystem;
using namespace datagen;

namespace {

const char kUsage[] =
    "usage: quillmere-datagen --game-dir DIR --work-dir DIR [--lame PATH] [--font-source TTF]\n"
    "                         [--pack TOOL] [--script-source DIR]\n"
    "                         [--only folders,images,sounds,music,icon,font,pack,script]\n"
    "       quillmere-datagen --contact-sheet FILE\n";

struct Options {
  std::string gameDir, workDir, lame, fontSource, pack, scriptSource, contactSheet;
  std::set<std::string> steps;
};

// Returns false so that a step can report an error and fail in a single return statement.
bool Fail(const std::string& what) {
  std::fprintf(stderr, "quillmere-datagen: %s\n", what.c_str());
  return false;
}

// Runs count jobs on every core; true when all of them succeeded.
bool Parallel(size_t count, const std::function<bool(size_t)>& job) {
  // Each increment hands one index to exactly one thread, so jobs need no lock as long as each
  // writes only to its own file or element.
  std::atomic<size_t> next{0};
  // Goes only from true to false. A failed job does not stop the others; the remaining indices are
  // still worked through.
  std::atomic<bool> ok{true};
  // hardware_concurrency may return 0 when the core count is unknown, so the outer max keeps at
  // least one thread. Six jobs on eight cores start six threads.
  unsigned threads =
      std::max(1u, std::min(std::thread::hardware_concurrency(), static_cast<unsigned>(count)));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++)
        if (!job(i)) ok = false;
    });
  // The threads use next, ok and job by reference, so all must end before this function returns;
  // destroying an unjoined std::thread would also terminate the program.
  for (std::thread& t : pool) t.join();
  return ok;
}

// Starts a program; the caller waits for it with Wait.
bool Spawn(const std::vector<std::string>& args, pid_t& pid) {
  // The pointers borrow the strings in args, which outlive the call. posix_spawnp takes non-const
  // pointers but does not change the text, hence the cast.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Arguments go over as separate strings without a shell, so paths with spaces need no quoting. A
  // program name without a slash is searched for in PATH.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return Fail("cannot start " + args[0]);
  return true;
}

// Only a normal exit with code 0 counts as success; a program ended by a signal fails here too.
bool Wait(pid_t pid, const std::string& what) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail(what + " failed");
  return true;
}

bool MakeFolders(const Options& o) {
  for (const char* sub : {"data", "script", "sound", "music", "font"}) {
    std::error_code ec;
    // A folder that already exists is not an error, so the step can be repeated on the same game
    // folder.
    fs::create_directories(fs::path(o.gameDir) / sub, ec);
    if (ec)
      return Fail("cannot make " + (fs::path(o.gameDir) / sub).string() + ": " + ec.message());
  }
  return true;
}

// WriteImages and Pack both build their paths from these two helpers, which keeps the writer and
// the reader of the list in agreement.
std::string ImageFolder(const Options& o) { return (fs::path(o.workDir) / "images").string(); }
std::string ImageList(const Options& o) { return ImageFolder(o) + "/images.txt"; }

bool WriteImages(const Options& o) {
  std::error_code ec;
  fs::create_directories(ImageFolder(o), ec);
  if (ec) return Fail("cannot make " + ImageFolder(o) + ": " + ec.message());
  bool ok = Parallel(kTextures.size(), [&](size_t i) {
    const TextureInfo& t = kTextures[i];
    return DrawTexture(t).SavePng(ImageFolder(o) + "/" + std::string(t.name) + ".png");
  });
  // The list is written only once every PNG has been saved, so a new list cannot name an image
  // that failed in this run.
  if (!ok) return false;
  // The list names the images in texture order: the package keeps that order.
  std::ofstream list(ImageList(o), std::ios::trunc);
  for (const TextureInfo& t : kTextures) list << t.name << ".png\n";
  // Closing flushes the buffered text, so the stream state tested next also covers errors that
  // appear only at the final write.
  list.close();
  return list ? true : Fail("cannot write " + ImageList(o));
}

bool WriteSounds(const Options& o) {
  return Parallel(kEffectCount, [&](size_t n) {
    return WriteWav((fs::path(o.gameDir) / "sound" / ("SE" + std::to_string(n) + ".wav")).string(),
                    MakeEffect(static_cast<int>(n)));
  });
}

bool WriteMusic(const Options& o) {
  if (o.lame.empty()) return Fail("the music step needs --lame");
  fs::path wavDir = fs::path(o.workDir) / "music";
  std::error_code ec;
  fs::create_directories(wavDir, ec);
  if (ec) return Fail("cannot make " + wavDir.string() + ": " + ec.message());
  bool ok = Parallel(kTrackCount, [&](size_t n) {
    return WriteWav((wavDir / ("BGM" + std::to_string(n) + ".wav")).string(),
                    MakeTrack(static_cast<int>(n)));
  });
  if (!ok) return false;
  // All six encoders run at once; each takes a fraction of a second.
  std::vector<pid_t> pids(kTrackCount, -1);
  for (int n = 0; n < kTrackCount; ++n) {
    std::string name = "BGM" + std::to_string(n);
    if (!Spawn({o.lame, "--quiet", "--nohist", "-q", "5", "-b", "128",
                (wavDir / (name + ".wav")).string(),
                (fs::path(o.gameDir) / "music" / (name + ".mp3")).string()},
               pids[n]))
      ok = false;
  }
  // Every encoder that was started is waited for, even after another one failed, so none is still
  // writing when the step returns.
  for (int n = 0; n < kTrackCount; ++n)
    if (pids[n] > 0 && !Wait(pids[n], "encoding BGM" + std::to_string(n))) ok = false;
  return ok;
}

bool WriteIcon(const Options& o) {
  // Each size is drawn on its own rather than scaled down from the largest.
  std::vector<uint8_t> ico = EncodeIco({DrawIcon(16), DrawIcon(32), DrawIcon(48)});
  std::string path = (fs::path(o.gameDir) / "exe.ico").string();
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  f.close();
  return f ? true : Fail("cannot write " + path);
}

bool CopyFont(const Options& o) {
  if (o.fontSource.empty()) return Fail("the font step needs --font-source");
  std::error_code ec;
  fs::copy_file(o.fontSource, fs::path(o.gameDir) / "font" / "PelkR04N_.TTF",
                fs::copy_options::overwrite_existing, ec);
  return ec ? Fail("cannot copy " + o.fontSource + ": " + ec.message()) : true;
}

bool Pack(const Options& o) {
  if (o.pack.empty()) return Fail("the pack step needs --pack");
  std::ifstream list(ImageList(o));
  if (!list) return Fail("no image list " + ImageList(o) + " (run the images step first)");
  std::vector<std::string> args = {o.pack, "create",
                                   (fs::path(o.gameDir) / "data" / "MainData.bin").string()};
  // Arguments follow the order of the list, and thus the texture order. Empty lines are skipped.
  for (std::string name; std::getline(list, name);)
    if (!name.empty()) args.push_back(ImageFolder(o) + "/" + name);
  pid_t pid = -1;
  return Spawn(args, pid) && Wait(pid, "packing the images");
}

bool WriteScriptFiles(const Options& o) {
  if (o.scriptSource.empty()) return Fail("the script step needs --script-source");
  std::vector<std::string> errors;
  bool ok = WriteScripts(o.scriptSource, (fs::path(o.gameDir) / "script").string(), errors);
  // Messages are printed whatever the result, so they also show up when the step succeeds.
  for (const std::string& e : errors) std::fprintf(stderr, "quillmere-datagen: %s\n", e.c_str());
  return ok ? true : Fail("the table sources in " + o.scriptSource + " were refused");
}

bool ContactSheetFile(const std::string& path) {
  // The vector has its full size before the threads start, so each job assigns to its own element
  // and nothing is reallocated.
  std::vector<Canvas> images(kTextures.size(), Canvas(1, 1));
  Parallel(kTextures.size(), [&](size_t i) {
    images[i] = DrawTexture(kTextures[i]);
    return true;
  });
  return ContactSheet(images).SavePng(path);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    // Takes the next argument as the option's value and moves i past it. An option at the very end
    // has no value, which leads to the usage text and exit code 2.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string only;
    bool ok = true;
    if (args[i] == "--game-dir")
      ok = value(o.gameDir);
    else if (args[i] == "--work-dir")
      ok = value(o.workDir);
    else if (args[i] == "--lame")
      ok = value(o.lame);
    else if (args[i] == "--font-source")
      ok = value(o.fontSource);
    else if (args[i] == "--pack")
      ok = value(o.pack);
    else if (args[i] == "--script-source")
      ok = value(o.scriptSource);
    else if (args[i] == "--contact-sheet")
      ok = value(o.contactSheet);
    else if (args[i] == "--only" && (ok = value(only))) {
      // "pack,images" becomes two set entries; the order typed is lost, and the table below
      // decides the order of running.
      std::stringstream ss(only);
      for (std::string step; std::getline(ss, step, ',');) o.steps.insert(step);
    } else if (args[i] == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!o.contactSheet.empty()) return ContactSheetFile(o.contactSheet) ? 0 : 1;
  if (o.gameDir.empty() || o.workDir.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The order matters: folders come before the steps that write into them, and images before pack,
  // which reads their list.
  const std::vector<std::pair<std::string, std::function<bool(const Options&)>>> steps = {
      {"folders", MakeFolders}, {"images", WriteImages},     {"sounds", WriteSounds},
      {"music", WriteMusic},    {"icon", WriteIcon},         {"font", CopyFont},
      {"pack", Pack},           {"script", WriteScriptFiles}};
  // All names are checked before any step runs, so a misspelt one stops the program before it has
  // written anything.
  for (const std::string& s : o.steps) {
    bool known = false;
    for (const auto& [name, run] : steps) known |= name == s;
    if (!known) {
      std::fprintf(stderr, "quillmere-datagen: no step named \"%s\"\n%s", s.c_str(), kUsage);
      return 2;
    }
  }
  bool all = o.steps.empty();
  // A partial run still needs the target folders, so they are made even when that step was not
  // chosen.
  if (!all && !o.steps.count("folders")) MakeFolders(o);
  for (const auto& [name, run] : steps)
    if ((all || o.steps.count(name)) && !run(o)) return 1;
  return 0;
}
