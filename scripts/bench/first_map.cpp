// Times a program's start-up by the X server's own events: listens for the mapping of top-level
// windows before the program starts, so nothing is polled and no helper process is spawned while
// the clock runs.
//   tavrin-bench-first-map [--timeout SECONDS] WINDOW_NAME PROGRAM [ARGUMENT...]
// Prints the line "MILLISECONDS PID START CPU" once a top-level window named WINDOW_NAME is
// mapped: the time from just before the program's process was created to the MapNotify event, the
// program's process id, the wall-clock start in milliseconds since the epoch, and the CPU time in
// milliseconds its threads had used by then (which a busy machine disturbs less). Then it waits
// for the program (whose output goes to /dev/null), which the caller stops, and ends with it.
// Fails when the program ends, or the time limit (20 s by default) passes, before such a window
// is mapped.
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace {

template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

double seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

xcb_atom_t atom(xcb_connection_t *x, std::string_view name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(name.size()), name.data()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string property(xcb_connection_t *x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, name, type, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                       size_t(xcb_get_property_value_length(reply.get())));
}

// The time on a CPU of every thread of the process so far, from the scheduler's statistics.
double cpuMilliseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    struct Close
    {
        void operator()(DIR *dir) const { closedir(dir); }
    };
    const std::unique_ptr<DIR, Close> dir(opendir(tasks.c_str()));
    double nanoseconds = 0;
    while (dir) {
        const dirent *entry = readdir(dir.get());
        if (!entry)
            break;
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + '/' + entry->d_name + "/schedstat");
        double running = 0;
        if (stat >> running)
            nanoseconds += running;
    }
    return nanoseconds / 1e6;
}

int usage(const char *self)
{
    std::fprintf(stderr, "usage: %s [--timeout SECONDS] WINDOW_NAME PROGRAM [ARGUMENT...]\n", self);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    int first = 1;
    double limit = 20;
    if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
        limit = std::atof(argv[2]);
        first = 3;
    }
    if (argc - first < 2 || limit <= 0)
        return usage(argv[0]);
    const std::string wanted = argv[first];
    char **program = argv + first + 1;

    int screenNumber = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t netWmName = atom(x, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(x, "UTF8_STRING");

    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const Reply<xcb_generic_error_t> selectError(
        xcb_request_check(x,
                          xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask)),
        &std::free);
    if (selectError) {
        std::fprintf(stderr, "cannot listen to the root window (error %d)\n",
                     selectError->error_code);
        return 1;
    }
    // The checked request was a round trip: the server sends every map from here on.
    const int fd = xcb_get_file_descriptor(x);
    fcntl(fd, F_SETFD, FD_CLOEXEC);

    const double startWall = seconds(CLOCK_REALTIME);
    const double start = seconds(CLOCK_MONOTONIC);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(program[0], program);
        _exit(127);
    }

    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        // The wait ends at once when an event arrives; the timeout only bounds how late an
        // early exit of the program is noticed.
        if (poll(&readable, 1, 20) < 0 && errno != EINTR) {
            std::perror("poll");
            return 1;
        }
        while (xcb_generic_event_t *raw = xcb_poll_for_event(x)) {
            const Reply<xcb_generic_event_t> event(raw, &std::free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const double mapped = seconds(CLOCK_MONOTONIC);
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event.get());
            std::string name = property(x, map->window, netWmName, utf8);
            if (name.empty())
                name = property(x, map->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            if (name != wanted)
                continue;
            std::printf("%.1f %d %.0f %.1f\n", (mapped - start) * 1000, int(child),
                        startWall * 1000, cpuMilliseconds(child));
            std::fflush(stdout);
            int status = 0;
            waitpid(child, &status, 0);
            return 0;
        }
        if (xcb_connection_has_error(x)) {
            std::fprintf(stderr, "lost the display\n");
            kill(child, SIGTERM);
            return 1;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "%s ended (status %d) before a window named \"%s\" was mapped\n",
                         program[0], WIFEXITED(status) ? WEXITSTATUS(status) : -1, wanted.c_str());
            return 1;
        }
        if (seconds(CLOCK_MONOTONIC) - start > limit) {
            std::fprintf(stderr, "no window named \"%s\" was mapped within %g s\n", wanted.c_str(),
                         limit);
            kill(child, SIGTERM);
            return 1;
        }
    }
}
