// How many frames per second reach the screen, read from the X server: the
// playback benchmark runs this beside every CPU figure, so that a program
// that shows fewer frames is not taken for a cheaper one.
//
//   haloscape-bench-framerate --seconds S --region WxH+X+Y [--region ...]
//
// Asks the X server's DAMAGE extension to report every drawing on the root
// window and its children, and counts, per region of the screen, the
// moments at which something inside it was drawn. Drawings less than a few
// milliseconds apart are one frame (a frame can arrive in several pieces).
// Prints "WxH+X+Y N frames in S s: F fps" per region; exits 2 when the
// server has no DAMAGE extension.

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>

namespace {

// The extension's requests and event, from its protocol description.
xcb_extension_t damageExtension = {"DAMAGE", 0};
constexpr uint8_t QueryVersion = 0;
constexpr uint8_t Create = 1;
constexpr uint8_t ReportRawRectangles = 0;
constexpr uint32_t FrameGapMs = 5;

struct DamageNotify
{
    uint8_t type;
    uint8_t level;
    uint16_t sequence;
    uint32_t drawable;
    uint32_t damage;
    uint32_t timestamp;
    int16_t x, y;
    uint16_t width, height;
    int16_t geometryX, geometryY;
    uint16_t geometryWidth, geometryHeight;
};
static_assert(sizeof(DamageNotify) == 32, "an X event is 32 bytes");

struct Region
{
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    long frames = 0;
    uint32_t last = 0;
    bool seen = false;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: haloscape-bench-framerate --seconds S --region WxH+X+Y [--region ...]\n");
    std::exit(2);
}

// Sends one request of the extension: the header, then body (a multiple of
// four bytes). Returns its cookie's sequence number.
unsigned int send(xcb_connection_t *connection, uint8_t opcode, std::vector<uint32_t> body, bool hasReply)
{
    struct
    {
        uint8_t major;
        uint8_t minor;
        uint16_t length;
    } header{0, opcode, 0};
    xcb_protocol_request_t request{2, &damageExtension, opcode, hasReply ? uint8_t(0) : uint8_t(1)};
    iovec parts[4];
    parts[2].iov_base = &header;
    parts[2].iov_len = sizeof header;
    parts[3].iov_base = body.data();
    parts[3].iov_len = body.size() * sizeof(uint32_t);
    return xcb_send_request(connection, hasReply ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
}

} // namespace

int main(int argc, char **argv)
{
    double seconds = 0;
    std::vector<Region> regions;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--seconds") {
            seconds = std::atof(argv[i + 1]);
        } else if (arg == "--region") {
            Region region;
            region.name = argv[i + 1];
            if (std::sscanf(argv[i + 1], "%dx%d+%d+%d", &region.width, &region.height, &region.x, &region.y) != 4)
                usage();
            regions.push_back(region);
        } else {
            usage();
        }
    }
    if (seconds <= 0 || regions.empty())
        usage();

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &damageExtension);
    if (!extension || !extension->present) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    // The version must be asked for before anything else of the extension.
    const unsigned int version = send(connection, QueryVersion, {1, 1}, true);
    xcb_generic_error_t *error = nullptr;
    free(xcb_wait_for_reply(connection, version, &error));
    if (error) {
        std::fprintf(stderr, "DAMAGE refused its version request\n");
        return 2;
    }
    const uint32_t damage = xcb_generate_id(connection);
    // Root, the level in the low byte of the third word.
    send(connection, Create, {damage, root, ReportRawRectangles}, false);
    xcb_flush(connection);

    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    const uint8_t notifyType = extension->first_event;
    pollfd watch{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == notifyType) {
                DamageNotify notify;
                std::memcpy(&notify, event, sizeof notify);
                for (Region &region : regions) {
                    const bool inside = notify.x < region.x + region.width && region.x < notify.x + notify.width &&
                                        notify.y < region.y + region.height && region.y < notify.y + notify.height;
                    if (!inside)
                        continue;
                    if (!region.seen || notify.timestamp - region.last > FrameGapMs)
                        ++region.frames;
                    region.seen = true;
                    region.last = notify.timestamp;
                }
            }
            free(event);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end || xcb_connection_has_error(connection))
            break;
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1;
        poll(&watch, 1, left);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const Region &region : regions)
        std::printf("%s %ld frames in %.1f s: %.1f fps\n", region.name.c_str(), region.frames, elapsed,
                    region.frames / elapsed);
    xcb_disconnect(connection);
    return 0;
}
