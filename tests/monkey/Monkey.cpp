// A seeded input monkey: it plays the game in a real window under Xvfb with random taps, holds
// and keys sent through the X server's XTEST extension, so the input takes the path a player's
// does. Each session starts the program in a menu screen or a level. A session fails on a crash
// or a non-zero exit, on a hang (the window stops answering the desktop's ping), on an error
// line of the engine log or a sanitizer report, and on a rise of the resident memory beyond a
// bound. What it sends follows from the seed alone; --print-plan shows it without running.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/window/XServer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Our own generator and mappings, so a seed sends the same input with any standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : mState(seed) {}
    // The state moves on by a fixed amount per call and the result is a mix of its bits. Unsigned
    // arithmetic wraps by definition, so the sequence is the same on every platform.
    std::uint64_t Next() {
        std::uint64_t z = (mState += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // `high` must not be below `low`; with high = low - 1 the divisor would be 0. Between(30, 120)
    // takes the remainder by 91, which is 0 to 90, and so returns 30 to 120.
    int Between(int low, int high) {  // both included
        return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t mState;
};

// PlanInput picks points within this size and Send treats them as pixels of the game's window.
constexpr int kWidth = 1280, kHeight = 720;

// The keys the game and the window answer, and a few they do not.
constexpr const char* kKeys[] = {"w",     "a",      "s",      "d",  "Up",      "Down", "Left",
                                 "Right", "space",  "r",      "c",  "Shift_L", "f",    "z",
                                 "Tab",   "Return", "Escape", "F1", "p",       "1",    "F11"};

enum class What { Move, Press, Release, KeyDown, KeyUp };

// Which fields count depends on `what`: Move uses x and y, the key events use `key`, Press and
// Release use neither. `key` points into kKeys, so copying an event needs no ownership.
struct Event {
    int atMs = 0;  // from the session's first frame on screen
    What what = What::Move;
    int x = 0, y = 0;  // window pixels, for Move
    const char* key = nullptr;  // X keysym name, for keys
};

// One start of the program with its input. Plan fills in inputMs and events after the list of
// sessions is settled.
struct Session {
    Session(std::string start, int startLevel = 0) : scene(std::move(start)), level(startLevel) {}
    std::string scene;
    int level = 0;  // 0: a menu screen
    int inputMs = 0;
    // Ordered by atMs. Run walks the list once from the front and relies on that order.
    std::vector<Event> events;
    std::string Name() const { return level ? scene + " level " + std::to_string(level) : scene; }
};

// Taps, holds that drag (sticks, pedals, steering pads) and key presses, with short rests.
std::vector<Event> PlanInput(Random& random, int inputMs) {
    std::vector<Event> events;
    // Leaves the window 300 to 800 ms before the first input.
    int t = random.Between(300, 800);
    // Stamps the event with the current `t`, so time has to be advanced before the event that is
    // to come later.
    const auto add = [&](What what, int x = 0, int y = 0, const char* key = nullptr) {
        events.push_back({t, what, x, y, key});
    };
    while (true) {
        const int kind = random.Between(0, 99);
        // Drawn on each pass, even for a key or a rest that has no use for a position. Adding,
        // removing or reordering a draw changes all the input that follows for a given seed.
        const int x = random.Between(0, kWidth - 1), y = random.Between(0, kHeight - 1);
        const int hold = kind < 50 ? random.Between(30, 120) : random.Between(200, 900);
        // Stops while there is still room for the whole action plus 200 ms. With 5000 ms of input,
        // t = 4700 and hold = 120 give 5020, so nothing more is added. Each press or key-down in
        // the plan therefore has its release inside the session.
        if (t + hold + 200 > inputMs) break;
        if (kind < 50) {  // a tap
            add(What::Move, x, y);
            add(What::Press);
            t += hold;
            add(What::Release);
        } else if (kind < 65) {  // a hold that drags to another place in a few steps
            const int x2 = random.Between(0, kWidth - 1), y2 = random.Between(0, kHeight - 1);
            add(What::Move, x, y);
            add(What::Press);
            // The hold is split by whole-number division: 500 ms in 6 steps is 83 ms each, 498 in
            // all. The last step lands exactly on the target; from x = 100 to 400 in 3 steps the
            // moves go to 200, 300 and 400.
            const int steps = random.Between(1, 6);
            for (int i = 1; i <= steps; ++i) {
                t += hold / steps;
                add(What::Move, x + (x2 - x) * i / steps, y + (y2 - y) * i / steps);
            }
            add(What::Release);
        } else if (kind < 95) {  // a key, tapped or held
            const char* key = kKeys[random.Between(0, std::size(kKeys) - 1)];
            add(What::KeyDown, 0, 0, key);
            // Kinds 65 to 79 are short taps with a duration of their own and 80 to 94 hold for
            // `hold`. The short time is below the smallest long hold of 200, so the check at the
            // top of the loop covers both.
            t += kind < 80 ? random.Between(30, 120) : hold;
            add(What::KeyUp, 0, 0, key);
        } else {
            t += hold;  // a rest
        }
        t += random.Between(10, 80);
    }
    return events;
}

// Every menu screen and several levels first (in an order the seed picks), then, for longer
// runs, screens and levels at random, each session taking an equal share of the input time.
std::vector<Session> Plan(std::uint64_t seed, double seconds) {
    // This one generator feeds the shuffle, the extra sessions and then every session's input, in
    // that order. A change to an early part shifts all later ones.
    Random random(seed);
    static const char* const kMenus[] = {"Consent", "SplashScreen", "MainMenu", "LevelSelection",
                                         "PlayerSelection"};
    std::vector<Session> sessions;
    for (const char* menu : kMenus) sessions.push_back({menu});
    for (const int level : {1, 4, 6}) sessions.push_back({"GamePlay", level});
    // A Fisher-Yates shuffle from the back: each place swaps with one at or before it, itself
    // included, so no session is lost or doubled.
    for (std::size_t i = sessions.size() - 1; i > 0; --i)
        std::swap(sessions[i], sessions[static_cast<std::size_t>(random.Between(0, int(i)))]);
    // At least the 8 fixed sessions, otherwise one per minute. 40 s gives 8 sessions, 1800 s gives
    // 30.
    const int count = std::max<int>(sessions.size(), static_cast<int>(seconds / 60));
    while (static_cast<int>(sessions.size()) < count) {
        // One extra session in three is a menu; the others are levels from 1 to 15.
        if (random.Between(0, 2) == 0)
            sessions.push_back({kMenus[random.Between(0, std::size(kMenus) - 1)]});
        else
            sessions.push_back({"GamePlay", random.Between(1, 15)});
    }
    // 40 s over 8 sessions is 5000 ms each; 1800 s over 30 is 60000 ms.
    const int inputMs = static_cast<int>(seconds * 1000 / count);
    for (Session& s : sessions) {
        s.inputMs = inputMs;
        s.events = PlanInput(random, inputMs);
    }
    return sessions;
}

const char* Describe(What what) {
    switch (what) {
        case What::Move:
            return "move";
        case What::Press:
            return "press";
        case What::Release:
            return "release";
        case What::KeyDown:
            return "key-down";
        case What::KeyUp:
            return "key-up";
    }
    return "?";
}

// The defaults hold for whatever the command line leaves out. `program` has none and must be given
// unless only the plan is printed.
struct Options {
    std::string program;
    // Input time shared by all sessions. Starting and closing the program come on top.
    double seconds = 40;
    std::uint64_t seed = 1;
    // main deletes this directory and everything in it before the first session, so it must not
    // point at anything worth keeping.
    std::string work = "monkey-work";
    std::string display;  // empty: start an Xvfb of our own
    double watchdog = 20;  // seconds without an answer to the ping
    // Allowed growth from the highest value while warming up to the highest value afterwards.
    double rssRiseMb = 256;
    bool printPlan = false;
};

// Reads the kernel's figure in kB: for "VmRSS:   51200 kB" the offset 6 skips the label and atol
// stops at the unit, giving 51200. Returns -1 if the process has no such file or the file has no
// such line.
long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A file that cannot be opened reads as an empty string, so BadLines finds nothing in it.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines that fail a session: the engine's errors and the sanitizers' reports.
std::vector<std::string> BadLines(const std::string& log, const std::string& errors) {
    // Engine errors count only at the start of a log line. The standard error markers are searched
    // anywhere in the line, since sanitizers put a process id or a source position before them.
    std::vector<std::string> bad;
    std::istringstream logLines(log);
    for (std::string line; std::getline(logLines, line);)
        if (line.rfind("error: ", 0) == 0) bad.push_back("engine log: " + line);
    std::istringstream errorLines(errors);
    for (std::string line; std::getline(errorLines, line);)
        if (line.find("ERROR: AddressSanitizer") != std::string::npos ||
            line.find("ERROR: LeakSanitizer") != std::string::npos ||
            line.find("WARNING: ThreadSanitizer") != std::string::npos ||
            line.find("runtime error:") != std::string::npos ||
            line.find("robotruck: fatal signal") != std::string::npos)
            bad.push_back("standard error: " + line);
    return bad;
}

// Runs the sessions one after another over a single X connection. Run starts the program, feeds
// and watches it in one polling loop, then reaps it and judges what it left behind. The button and
// key state kept here lets it let go of anything still held.
class Monkey {
public:
    // Keeps a reference to the options and borrows the display; both have to outlive this object,
    // and main closes the display.
    Monkey(const Options& options, Display* display) : mOptions(options), mX(display) {
        mPing = XInternAtom(mX, "_NET_WM_PING", False);
        mProtocols = XInternAtom(mX, "WM_PROTOCOLS", False);
        mPid = XInternAtom(mX, "_NET_WM_PID", False);
        // The window answers a ping by sending it to the root window.
        XSelectInput(mX, DefaultRootWindow(mX), SubstructureNotifyMask);
    }

    // Runs one session; returns what went wrong, empty when nothing did.
    std::vector<std::string> Run(const Session& session, int index, const fs::path& dir,
                                 const std::string& displayName) {
        const fs::path log = dir / ("session-" + std::to_string(index) + ".log");
        const fs::path errors = dir / ("session-" + std::to_string(index) + ".stderr");
        const pid_t child = Spawn(session, log, errors, dir, displayName);
        std::vector<std::string> problems;
        const auto start = Clock::now();
        const auto since = [](Clock::time_point t) {
            return std::chrono::duration<double>(Clock::now() - t).count();
        };
        Window window = 0;
        int status = 0;
        bool exited = false;
        std::size_t next = 0;
        // The default time points lie at the clock's epoch, so the first ping and the first memory
        // sample are due as soon as the window is found.
        Clock::time_point inputStart{}, lastAnswer = Clock::now(), lastPing{}, lastSample{};
        // -1 means no sample yet.
        long firstRss = -1, warmRss = -1, peakRss = -1;
        long pingSerial = 0;
        bool ending = false;
        Clock::time_point endAsked{};
        while (true) {
            // Once waitpid has returned the child it is reaped and its id may be reused. `exited`
            // records that, so that it is neither waited for nor signalled again.
            if (!exited && waitpid(child, &status, WNOHANG) == child) exited = true;
            if (exited) break;
            if (!window) {
                // Asked again on each pass until the window is there. Loading time thus counts
                // neither as input time nor against the hang limit, as both clocks start when it
                // is found.
                window = FindWindow(child);
                if (window) {
                    inputStart = lastAnswer = Clock::now();
                    // XTEST keys go to whichever window has the focus, and without a window
                    // manager nothing else would give it to the game.
                    XSetInputFocus(mX, window, RevertToPointerRoot, CurrentTime);
                } else if (since(start) > mOptions.watchdog * 3) {
                    // The program gets three times the watchdog to show a window: 60 s with the
                    // default of 20.
                    problems.push_back("no window after " + Seconds(since(start)));
                    break;
                }
            }
            // Answers to the pings.
            while (XPending(mX)) {
                XEvent e;
                XNextEvent(mX, &e);
                if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == mPing)
                    lastAnswer = Clock::now();
            }
            if (window && !ending) {
                const double inputSeconds = since(inputStart);
                const int atMs = static_cast<int>(inputSeconds * 1000);
                // Sends everything that has come due. After a slow pass several events go out
                // together, still in their planned order.
                while (next < session.events.size() && session.events[next].atMs <= atMs)
                    Send(session.events[next++], window);
                if (since(lastPing) >= 1) {
                    SendPing(window, ++pingSerial);
                    lastPing = Clock::now();
                }
                if (since(lastSample) >= 0.25) {
                    lastSample = Clock::now();
                    // With 5000 ms of input, samples before 1.25 s raise warmRss and later ones
                    // raise peakRss.
                    const long rss = ResidentKb(child);
                    if (firstRss < 0) firstRss = rss;
                    // Loading and first use settle in the first quarter; growth after counts.
                    if (inputSeconds < session.inputMs / 4000.0)
                        warmRss = std::max(warmRss, rss);
                    else
                        peakRss = std::max(peakRss, rss);
                }
                // Waits for the time as well as the last event, because the plan ends at least 200
                // ms early and late effects should still be seen.
                if (next == session.events.size() && atMs >= session.inputMs) {
                    // SDL turns the terminate signal into the window's close.
                    kill(child, SIGTERM);
                    // From here no input or pings are sent and the ping limit no longer applies.
                    // The time since endAsked is checked instead.
                    ending = true;
                    endAsked = Clock::now();
                }
            }
            if (window && !ending && since(lastAnswer) > mOptions.watchdog) {
                problems.push_back("hang: the window has not answered for " +
                                   Seconds(since(lastAnswer)) + " (stack trace in " +
                                   errors.string() + ")");
                break;
            }
            if (ending && since(endAsked) > mOptions.watchdog) {
                problems.push_back("hang: still running " + Seconds(since(endAsked)) +
                                   " after being asked to close");
                break;
            }
            // Sets how late an event may be sent: a few milliseconds, plus whatever the pass
            // itself takes.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        // Reached after one of the breaks above, each of which has already recorded its problem.
        // The abort sent here is therefore not reported as a crash by the branches below.
        if (!exited) {
            // The crash handler writes where it was stuck; a program that cannot even die of
            // that is killed.
            // The main thread's id is the process's: the trace is of the frame loop.
            syscall(SYS_tgkill, child, child, SIGABRT);
            // A stopped process does not act on the abort until it is continued.
            kill(child, SIGCONT);
            const auto asked = Clock::now();
            while (waitpid(child, &status, WNOHANG) != child) {
                // Gives the handler 10 seconds to write its trace. SIGKILL cannot be caught, so
                // the blocking wait after it ends and leaves no zombie.
                if (since(asked) > 10) {
                    kill(child, SIGKILL);
                    waitpid(child, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else if (WIFSIGNALED(status)) {
            problems.push_back(std::string("crash: killed by signal ") +
                               std::to_string(WTERMSIG(status)) + " (" +
                               strsignal(WTERMSIG(status)) + ")");
        } else if (WEXITSTATUS(status) != 0) {
            // Status 127 may also come from Spawn, when the program could not be executed.
            problems.push_back("exit status " + std::to_string(WEXITSTATUS(status)));
        }
        ReleaseAll();
        // Read only after the process has been reaped, so the files hold all that it wrote.
        for (const std::string& line : BadLines(Read(log), Read(errors))) problems.push_back(line);
        // With 300 MB after warming up, 560 MB later is a rise of 260 and breaks the default bound
        // of 256. If no later sample was taken, peakRss is still -1 and the difference is
        // negative.
        if (warmRss > 0 && peakRss - warmRss > mOptions.rssRiseMb * 1024)
            problems.push_back("memory: resident " + std::to_string(warmRss / 1024) +
                               " MB after warming up, " + std::to_string(peakRss / 1024) +
                               " MB later (bound +" + std::to_string(int(mOptions.rssRiseMb)) +
                               " MB)");
        // Fewer events sent than planned shows a session that was cut short. A missing memory
        // sample prints as 0, since -1 / 1024 is 0 in whole numbers.
        std::printf(
            "monkey: session %d %s: %zu of %zu events sent, resident %ld/%ld/%ld MB "
            "(start/warm/peak), %s\n",
            index, session.Name().c_str(), next, session.events.size(), firstRss / 1024,
            warmRss / 1024, peakRss / 1024, problems.empty() ? "ok" : "FAILED");
        std::fflush(stdout);
        return problems;
    }

private:
    static std::string Seconds(double s) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f s", s);
        return text;
    }

    pid_t Spawn(const Session& session, const fs::path& log, const fs::path& errors,
                const fs::path& dir, const std::string& displayName) {
        // All sessions share one data directory, so what one leaves there is present for the next.
        // The seed is handed to the program as well.
        std::vector<std::string> args = {mOptions.program,
                                         "--scene",
                                         session.scene,
                                         "--log-file",
                                         log.string(),
                                         "--data-dir",
                                         (dir / "data").string(),
                                         "--seed",
                                         std::to_string(mOptions.seed)};
        if (session.level) {
            args.push_back("--level");
            args.push_back(std::to_string(session.level));
        }
        const pid_t pid = fork();
        if (pid == 0) {
            // The kernel kills the game if the monkey dies first, so an interrupted run leaves no
            // window behind.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
            // The last argument decides who wins: 1 replaces the caller's DISPLAY, while the 0 in
            // the next two calls keeps a value the caller has already set.
            setenv("DISPLAY", displayName.c_str(), 1);
            // The audio callback thread mixes for real; no desktop opener is started.
            setenv("SDL_AUDIODRIVER", "dummy", 0);
            setenv("LP_NUM_THREADS", "2", 0);
            // Put in front, so the xdg-open script written by main is found before the desktop's
            // own.
            const std::string path = (dir / "bin").string() + ":" + getenv("PATH");
            setenv("PATH", path.c_str(), 1);
            std::vector<char*> argv;
            // The pointers lead into `args`, which must stay unchanged until execv. The list has
            // to end with a null pointer.
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            // Returns only on failure. It does not search PATH, so --program has to be a path.
            execv(argv[0], argv.data());
            // _exit skips the exit handlers and does not flush the output buffers copied from the
            // parent, which would print their text twice.
            _exit(127);
        }
        return pid;
    }

    // Looks at the root's direct children for a visible window whose _NET_WM_PID is the child's
    // id. Returns 0 when there is none yet or the query fails.
    Window FindWindow(pid_t pid) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(mX, DefaultRootWindow(mX), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            // A window may vanish after the query, in which case the call fails and the window is
            // skipped. An invisible one is skipped too, because X refuses to give it the focus.
            if (!XGetWindowAttributes(mX, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            // Xlib hands back 32-bit properties as an array of unsigned long, even where that type
            // has 64 bits, hence the cast.
            if (XGetWindowProperty(mX, children[i], mPid, 0, 1, False, XA_CARDINAL, &type, &format,
                                   &items, &after, &data) == Success &&
                data && items == 1 &&
                *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid))
                found = children[i];
            if (data) XFree(data);
        }
        if (children) XFree(children);
        return found;
    }

    // The ping is a WM_PROTOCOLS message carrying the ping atom, a serial in the timestamp's
    // place, and the window. A program that still handles its events sends it back to the root
    // window, where Run picks it up.
    void SendPing(Window window, long serial) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = mProtocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(mPing);
        e.xclient.data.l[1] = serial;
        e.xclient.data.l[2] = static_cast<long>(window);
        // With an empty event mask the message goes to the client that created the window.
        XSendEvent(mX, window, False, NoEventMask, &e);
        XFlush(mX);
    }

    void Send(const Event& e, Window window) {
        switch (e.what) {
            case What::Move: {
                int x = 0, y = 0;
                Window child;
                // The fake motion needs root coordinates. They are asked for on each move, so a
                // window that has changed its place is still hit correctly.
                XTranslateCoordinates(mX, window, DefaultRootWindow(mX), e.x, e.y, &x, &y, &child);
                XTestFakeMotionEvent(mX, -1, x, y, CurrentTime);
                break;
            }
            case What::Press:
            case What::Release:
                // The button acts wherever the pointer is, which is why the plan puts a Move
                // before each Press.
                XTestFakeButtonEvent(mX, 1, e.what == What::Press, CurrentTime);
                mButtonDown = e.what == What::Press;
                break;
            case What::KeyDown:
            case What::KeyUp: {
                // XKeysymToKeycode gives 0 if the keyboard has no such key; then nothing is sent
                // and nothing is remembered as held.
                const KeyCode code = XKeysymToKeycode(mX, XStringToKeysym(e.key));
                if (code) XTestFakeKeyEvent(mX, code, e.what == What::KeyDown, CurrentTime);
                // One remembered key is enough, as the plan releases each key before it presses
                // another.
                if (e.what == What::KeyDown)
                    mKeyDown = code;
                else
                    mKeyDown = 0;
                break;
            }
        }
        XFlush(mX);
    }

    // A session cut short must not leave a button or key held for the next one.
    void ReleaseAll() {
        // The held state belongs to the X server and outlives the game's process. After a session
        // that sent all its events both checks are false.
        if (mButtonDown) XTestFakeButtonEvent(mX, 1, False, CurrentTime);
        if (mKeyDown) XTestFakeKeyEvent(mX, mKeyDown, False, CurrentTime);
        mButtonDown = false;
        mKeyDown = 0;
        XFlush(mX);
    }

    const Options& mOptions;
    Display* mX;
    Atom mPing, mProtocols, mPid;
    bool mButtonDown = false;
    KeyCode mKeyDown = 0;
};

// Returns 2, so a wrong command line can be told from a failed session or a missing display, which
// give 1.
int Usage(const char* why) {
    std::fprintf(stderr,
                 "robotruck_monkey: %s\nusage: robotruck_monkey --program PATH [--seconds S] "
                 "[--seed N] [--work DIR] [--display :N] [--watchdog S] [--rss-rise-mb MB] "
                 "[--print-plan]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves `i` on to the value, so the loop does not take it for an option. Gives nothing at
        // the end of the list.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        // The only option without a value, so it is handled before one is fetched.
        if (a == "--print-plan") {
            o.printPlan = true;
            continue;
        }
        if (!(v = value())) return Usage((a + " needs a value").c_str());
        char* end = nullptr;
        if (a == "--program")
            o.program = *v;
        else if (a == "--work")
            o.work = *v;
        else if (a == "--display")
            o.display = *v;
        else if (a == "--seconds")
            o.seconds = std::strtod(v->c_str(), &end);
        else if (a == "--watchdog")
            o.watchdog = std::strtod(v->c_str(), &end);
        else if (a == "--rss-rise-mb")
            o.rssRiseMb = std::strtod(v->c_str(), &end);
        else if (a == "--seed")
            o.seed = std::strtoull(v->c_str(), &end, 10);
        else
            return Usage(("unknown option " + a).c_str());
        // `end` stays null for the text options. For numbers, "12x" leaves it at the x and an
        // empty value leaves it at the start; both are refused.
        if (end && (*end || end == v->c_str()))
            return Usage((a + " takes a number (got \"" + *v + "\")").c_str());
    }
    // Written as a negation so that "nan", which strtod accepts, is refused as well.
    if (!(o.seconds > 0)) return Usage("--seconds must be above 0");
    // Comes before the check for --program and before any X call, so --print-plan needs neither.
    const std::vector<Session> sessions = Plan(o.seed, o.seconds);
    if (o.printPlan) {
        for (const Session& s : sessions) {
            std::printf("session %s, %d ms of input\n", s.Name().c_str(), s.inputMs);
            for (const Event& e : s.events)
                std::printf("  %6d %s %d %d %s\n", e.atMs, Describe(e.what), e.x, e.y,
                            e.key ? e.key : "");
        }
        return 0;
    }
    if (o.program.empty()) return Usage("--program is needed");

    const fs::path work = fs::absolute(o.work);
    std::error_code ec;
    // Clears the logs of an earlier run. A failure here is ignored, whereas create_directories
    // throws if it cannot make the folder.
    fs::remove_all(work, ec);
    fs::create_directories(work / "bin");
    // Links the game opens are written down, not handed to a browser.
    {
        // The block closes the file, and so writes it out, before its permissions are set and a
        // session can run it.
        std::ofstream opener(work / "bin" / "xdg-open");
        opener << "#!/bin/sh\necho \"$@\" >> '" << (work / "opened.txt").string() << "'\n";
    }
    // A file that is not executable would be passed over in the PATH search and the desktop's own
    // opener found instead.
    fs::permissions(work / "bin" / "xdg-open", fs::perms::owner_all);

    // Windows come and go between a look-up and the next request; such errors are expected.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // What our own server says is kept, for the message when it does not answer.
    window_testing::XServer server;
    const fs::path serverLog = work / "xvfb.log";
    std::string displayName = o.display;
    // A display named on the command line is used as it is, and no server is started.
    if (displayName.empty()) {
        std::string why;
        if (!server.Start(why, serverLog.string())) {
            std::fprintf(stderr, "robotruck_monkey: %s\n", why.c_str());
            return 1;
        }
        displayName = server.Display();
    }
    Display* x = XOpenDisplay(displayName.c_str());
    int eventBase, errorBase, major, minor;
    if (!x || !XTestQueryExtension(x, &eventBase, &errorBase, &major, &minor)) {
        // The log is there only if our own server was started; otherwise the text stays empty.
        std::ifstream said(serverLog);
        const std::string text((std::istreambuf_iterator<char>(said)),
                               std::istreambuf_iterator<char>());
        std::fprintf(stderr,
                     "robotruck_monkey: no X display %s with the XTEST extension; the server "
                     "said:\n%s\n",
                     displayName.c_str(), text.c_str());
        return 1;
    }
    std::printf("monkey: seed %llu, %.0f s of input in %zu sessions on display %s\n",
                static_cast<unsigned long long>(o.seed), o.seconds, sessions.size(),
                displayName.c_str());
    Monkey monkey(o, x);
    int failed = 0;
    // A failed session does not stop the run. The numbers given to Run start at 1, matching the
    // names of the log files.
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        const std::vector<std::string> problems =
            monkey.Run(sessions[i], static_cast<int>(i + 1), work, displayName);
        for (const std::string& p : problems)
            std::printf("monkey: session %zu %s: %s\n", i + 1, sessions[i].Name().c_str(),
                        p.c_str());
        failed += !problems.empty();
    }
    XCloseDisplay(x);
    if (failed) {
        // Both values are needed for a repeat: the seconds decide the number and length of the
        // sessions, the seed everything drawn within them.
        std::printf(
            "monkey: %d of %zu sessions failed; logs in %s; the same input again: "
            "scripts/monkey %g %llu\n",
            failed, sessions.size(), work.c_str(), o.seconds,
            static_cast<unsigned long long>(o.seed));
        return 1;
    }
    std::printf("monkey: %zu sessions passed\n", sessions.size());
    return 0;
}
