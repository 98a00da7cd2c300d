// Watches the X screen named by DISPLAY and prints, on stdout, the wall-clock time of every
// frame whose pixels differ from the one before: "screen-change epoch-ms=N". The start-up
// benchmark uses it to time both windows by the moment their pixels reach the screen, not by
// the moment their code asks for a paint (a paint event can come well before its pixels).
// Runs until it is stopped. Usage: bench_screen_watch [interval ms] [folder] (default 4 ms);
// with a folder, each changed frame is also written there as <epoch-ms>.ppm, to look at.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

long long screenWatchEpochMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A binary PPM of a 24- or 32-bit image (blue, green, red in the low three bytes).
void saveScreenFrame(const char *folder, long long epochMs, const XImage *image, int width, int height)
{
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%lld.ppm", folder, epochMs);
    FILE *file = std::fopen(path, "wb");
    if (!file)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        const auto *pixels = reinterpret_cast<const unsigned char *>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = pixels[x * 4 + 2];
            row[x * 3 + 1] = pixels[x * 4 + 1];
            row[x * 3 + 2] = pixels[x * 4];
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}

} // namespace

int main(int argc, char **argv)
{
    const int intervalMs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const char *saveFolder = argc > 2 ? argv[2] : nullptr;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screen_watch: cannot open the display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    if (!XShmQueryExtension(display)) {
        std::fprintf(stderr, "screen_watch: the display has no shared-memory images\n");
        return 2;
    }

    XShmSegmentInfo segment{};
    XImage *image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                    ZPixmap, nullptr, &segment, width, height);
    if (!image) {
        std::fprintf(stderr, "screen_watch: cannot create the image\n");
        return 2;
    }
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char *>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(display, &segment);
    XSync(display, False);
    // Marked for removal now, so the segment goes with the process however it is stopped.
    shmctl(segment.shmid, IPC_RMID, nullptr);

    std::vector<char> previous(bytes);
    bool first = true;
    for (;;) {
        const long long before = screenWatchEpochMs();
        if (!XShmGetImage(display, root, image, 0, 0, AllPlanes))
            return 3;
        if (first || std::memcmp(previous.data(), image->data, bytes) != 0) {
            std::memcpy(previous.data(), image->data, bytes);
            // The frame reached the screen between the last grab and this one: the figure is
            // late by at most one interval plus one grab.
            if (first)
                std::printf("screen-watch ready\n");
            else
                std::printf("screen-change epoch-ms=%lld\n", before);
            if (saveFolder)
                saveScreenFrame(saveFolder, before, image, width, height);
            std::fflush(stdout);
            first = false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
    }
}
