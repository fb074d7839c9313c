// Windows, classes and the message queue of the window layer, driven the way
// a program with a message loop drives them, without a display.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tx/win32_ui.h"
#include "platform/win32/window_host.h"

// The project's internals, used unqualified.
using namespace txlib;
using namespace txwin32;

namespace {

// One call into RecordingProc, kept so tests can check which messages reached which window and in
// what order.
struct Seen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every call RecordingProc receives, in order. SetUp clears it, and tests clear it again before
// the step they check.
std::vector<Seen> g_seen;
// Switches that steer RecordingProc; SetUp resets all three bools before each test.
bool g_quitOnDestroy = false;
bool g_refuseCreate = false;
bool g_keepOpenOnClose = false;
// The creation data seen by the latest WM_CREATE.
LPVOID g_creationParam = nullptr;

// Records the call, then acts on the switches. Returning -1 from WM_CREATE refuses creation, and
// returning 0 from WM_CLOSE without calling DefWindowProcA keeps the window open. WM_DESTROY may
// post a quit with code 7. Everything else goes to DefWindowProcA, including WM_CLOSE when not
// refused, and that closes the window in CloseButtonDestroysTheWindowAndEndsTheLoop.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back({window, message, wParam, lParam});
    switch (message) {
    case WM_CREATE:
        // The creation record begins with the creation data.
        g_creationParam = *reinterpret_cast<LPVOID*>(lParam);
        return g_refuseCreate ? -1 : 0;
    case WM_CLOSE:
        if (g_keepOpenOnClose) return 0;
        break;
    case WM_DESTROY:
        if (g_quitOnDestroy) PostQuitMessage(7);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

const char kClassName[] = "Window Test Class";
// Used for both registering and creating; UnregisterClassA finds the class only under this same
// value.
HINSTANCE const kInstance = reinterpret_cast<HINSTANCE>(0x400000);

// A valid class record. Tests spoil single fields of it so each rejection is checked on its own.
WNDCLASSEXA MakeClass(const char* name = kClassName) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = kInstance;
    wc.lpszClassName = name;
    return wc;
}

class WindowTest : public ::testing::Test {
protected:
    // The class is registered fresh for every test, so TearDown must unregister it, or the next
    // SetUp would be refused as a duplicate.
    void SetUp() override {
        g_seen.clear();
        g_quitOnDestroy = g_refuseCreate = g_keepOpenOnClose = false;
        WNDCLASSEXA wc = MakeClass();
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }

    // Windows are destroyed before unregistering because UnregisterClassA refuses while a window
    // of the class lives. The queue is drained so no leftover message reaches the next test.
    void TearDown() override {
        for (HWND window : windows_)
            if (IsWindow(window)) DestroyWindow(window);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        EXPECT_TRUE(UnregisterClassA(kClassName, kInstance));
    }

    HWND Create(int x, int y, int width, int height, DWORD style = WS_OVERLAPPEDWINDOW,
                HWND parent = nullptr, LPVOID param = nullptr) {
        // Windows without a given parent go under the desktop window. Only handles that were
        // created are tracked for TearDown.
        HWND window =
            CreateWindowExA(0, kClassName, "Start", style, x, y, width, height,
                            parent ? parent : GetDesktopWindow(), nullptr, kInstance, param);
        if (window) windows_.push_back(window);
        return window;
    }

    // This window's message ids in arrival order, filtered from g_seen.
    std::vector<UINT> MessagesFor(HWND window) const {
        std::vector<UINT> messages;
        for (const Seen& seen : g_seen)
            if (seen.window == window) messages.push_back(seen.message);
        return messages;
    }

    // Dispatches everything waiting, as a program's loop does.
    void DispatchAll() {
        MSG msg;
        // WM_QUIT is noted but not dispatched, and draining goes on, so messages queued behind it
        // are still handled.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quitSeen_ = true;
                quitCode_ = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // Every window Create made, some possibly already destroyed, which is why TearDown checks
    // IsWindow first.
    std::vector<HWND> windows_;
    bool quitSeen_ = false;
    int quitCode_ = 0;
};

TEST_F(WindowTest, ClassRegistrationRulesAndLifetime) {
    // Differs from the registered name only by case, so it counts as a duplicate and returns atom
    // 0.
    WNDCLASSEXA same = MakeClass("WINDOW test CLASS"); // names compare without case
    EXPECT_EQ(RegisterClassExA(&same), 0);

    struct BadClass {
        const char* what;
        void (*spoil)(WNDCLASSEXA&);
    } const bad[] = {
        {"no procedure", [](WNDCLASSEXA& wc) { wc.lpfnWndProc = nullptr; }},
        {"no name", [](WNDCLASSEXA& wc) { wc.lpszClassName = nullptr; }},
        {"empty name", [](WNDCLASSEXA& wc) { wc.lpszClassName = ""; }},
        {"wrong record size", [](WNDCLASSEXA& wc) { wc.cbSize = 12; }},
    };
    // Each spoiled record starts from a valid one under an unused name, so the single bad field is
    // what causes the refusal.
    for (const BadClass& c : bad) {
        WNDCLASSEXA wc = MakeClass("Another Class");
        c.spoil(wc);
        EXPECT_EQ(RegisterClassExA(&wc), 0) << c.what;
    }
    EXPECT_EQ(RegisterClassExA(nullptr), 0);

    // The record size of the original 32-bit platform is accepted too.
    WNDCLASSEXA legacy = MakeClass("Legacy Sized Class");
    // Twelve four-byte fields give 48.
    legacy.cbSize = 48;
    const ATOM atom = RegisterClassExA(&legacy);
    ASSERT_NE(atom, 0);
    // A class can be named by its atom.
    HWND byAtom =
        CreateWindowExA(0, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(atom)), "",
                        WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, kInstance, nullptr);
    ASSERT_NE(byAtom, nullptr);
    // Unregistering fails while byAtom lives and fails under another instance value. It then
    // succeeds once by a differently cased name, and fails again because the class is gone.
    EXPECT_FALSE(UnregisterClassA("Legacy Sized Class", kInstance)) << "window still alive";
    EXPECT_TRUE(DestroyWindow(byAtom));
    EXPECT_FALSE(UnregisterClassA("Legacy Sized Class", nullptr)) << "other instance";
    EXPECT_TRUE(UnregisterClassA("legacy sized class", kInstance));
    EXPECT_FALSE(UnregisterClassA("Legacy Sized Class", kInstance));

    // An unregistered class name yields no window.
    EXPECT_EQ(CreateWindowExA(0, "No Such Class", "", 0, 0, 0, 1, 1, nullptr, nullptr, kInstance,
                              nullptr),
              nullptr);
}

TEST_F(WindowTest, CreationSendsCreateSizeAndMoveAndCanBeRefused) {
    int data = 0;
    // The address of data is the creation parameter and must come back unchanged as the first
    // field of WM_CREATE's record.
    HWND window = Create(100, 120, 100, 80, WS_OVERLAPPEDWINDOW, nullptr, &data);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(g_creationParam, &data);
    const std::vector<UINT> expected = {WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(MessagesFor(window), expected);
    // g_seen[1] is this window's WM_SIZE, because SetUp emptied g_seen and nothing else was
    // created. Its lParam carries width 100 in the low word and height 80 in the high word.
    const Seen& size = g_seen[1];
    EXPECT_EQ(size.lParam & 0xFFFF, 100);
    EXPECT_EQ((size.lParam >> 16) & 0xFFFF, 80);

    // A refused creation returns null, yet the window still receives WM_DESTROY and its handle is
    // dead afterwards.
    g_refuseCreate = true;
    g_seen.clear();
    EXPECT_EQ(Create(0, 0, 10, 10), nullptr);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().message, WM_DESTROY) << "a refused window is destroyed";
    EXPECT_FALSE(IsWindow(g_seen.back().window));
}

// Sizes given here are client sizes: the client rect is exactly 100 by 100, while the frame is at
// least that large and starts at the given position.
TEST_F(WindowTest, SizesAreClientSizesAndSetWindowPosHonoursItsFlags) {
    HWND window = Create(100, 100, 100, 100);
    ASSERT_NE(window, nullptr);
    RECT client{}, frame{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 100);
    ASSERT_TRUE(GetWindowRect(window, &frame));
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.top, 100);
    EXPECT_GE(frame.right - frame.left, 100);
    EXPECT_GE(frame.bottom - frame.top, 100);

    // One SetWindowPos call and what must follow: the client size, the frame origin, and whether
    // WM_SIZE and WM_MOVE were sent.
    struct Step {
        int x, y, cx, cy;
        UINT flags;
        RECT expectClient;
        POINT expectOrigin;
        bool expectSize, expectMove;
    } const steps[] = {
        {0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE, {0, 0, 400, 300}, {100, 100}, true, false},
        {30, 40, 1, 1, SWP_NOZORDER | SWP_NOSIZE, {0, 0, 400, 300}, {30, 40}, false, true},
        {30, 40, 400, 300, SWP_NOZORDER, {0, 0, 400, 300}, {30, 40}, false, false},
        {5, 6, 100, 100, 0, {0, 0, 100, 100}, {5, 6}, true, true},
    };
    // The steps run in order, each from the previous state. The NOMOVE step keeps origin 100,100,
    // the NOSIZE step ignores its 1 by 1, repeating the same place and size sends neither message,
    // and the last step changes both.
    for (const Step& s : steps) {
        g_seen.clear();
        EXPECT_TRUE(SetWindowPos(window, nullptr, s.x, s.y, s.cx, s.cy, s.flags));
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, s.expectClient.right);
        EXPECT_EQ(client.bottom, s.expectClient.bottom);
        ASSERT_TRUE(GetWindowRect(window, &frame));
        EXPECT_EQ(frame.left, s.expectOrigin.x);
        EXPECT_EQ(frame.top, s.expectOrigin.y);
        const std::vector<UINT> seen = MessagesFor(window);
        const bool sawSize = std::find(seen.begin(), seen.end(), WM_SIZE) != seen.end();
        const bool sawMove = std::find(seen.begin(), seen.end(), WM_MOVE) != seen.end();
        EXPECT_EQ(sawSize, s.expectSize) << s.cx << "x" << s.cy;
        EXPECT_EQ(sawMove, s.expectMove) << s.x << "," << s.y;
    }

    // SDL events about sizes that are already out of date change nothing.
    EXPECT_TRUE(SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOZORDER | SWP_NOMOVE));
    EXPECT_TRUE(SetWindowPos(window, nullptr, 0, 0, 400, 400, SWP_NOZORDER | SWP_NOMOVE));
    // The queued events from the 100 by 100 resize arrive after the 400 by 400 one and must not
    // shrink the window back.
    DispatchAll();
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 400);

    RECT desktop{};
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
    EXPECT_GT(desktop.right, 0);
    EXPECT_GT(desktop.bottom, 0);
    EXPECT_TRUE(IsWindow(GetDesktopWindow()));
    // The desktop window cannot be destroyed, and a null rect pointer is refused.
    EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
    EXPECT_FALSE(GetClientRect(window, nullptr));
}

TEST_F(WindowTest, TitlesAreKeptAndCopiedWithinTheBuffer) {
    HWND window = Create(0, 0, 50, 50);
    ASSERT_NE(window, nullptr);
    char buffer[64];
    // The returned length excludes the terminator; "Start" is the title Create passes.
    EXPECT_EQ(GetWindowTextA(window, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Start");

    EXPECT_TRUE(SetWindowTextA(window, "Varnek Samples = 4"));
    EXPECT_EQ(GetWindowTextA(window, buffer, sizeof buffer), 18);
    EXPECT_STREQ(buffer, "Varnek Samples = 4");

    std::memset(buffer, 'x', sizeof buffer);
    // A 7-byte buffer takes six characters plus a terminator at index 6, and the call returns 6.
    EXPECT_EQ(GetWindowTextA(window, buffer, 7), 6);
    EXPECT_STREQ(buffer, "Varnek");
    EXPECT_EQ(buffer[7], 'x') << "nothing written past the buffer";
    // A zero-sized buffer receives nothing, and the call returns 0.
    EXPECT_EQ(GetWindowTextA(window, buffer, 0), 0);

    // A null title clears the text instead of failing.
    EXPECT_TRUE(SetWindowTextA(window, nullptr));
    EXPECT_EQ(GetWindowTextA(window, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(WindowTest, PostedMessagesFollowFiltersAndQuitComesLast) {
    HWND first = Create(0, 0, 10, 10);
    HWND second = Create(0, 0, 10, 10);
    ASSERT_TRUE(first && second);
    DispatchAll(); // creation leaves paint requests behind only for shown windows

    // Quit is posted first, yet it comes out only after every posted message.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(first, WM_USER + 1, 11, 0));
    ASSERT_TRUE(PostMessageA(second, WM_USER + 2, 22, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 3, 33, 0)); // thread message

    MSG msg;
    // Looking without removing leaves the message in place.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1);

    // A window filter skips other windows' messages, a range filter others.
    ASSERT_TRUE(PeekMessageA(&msg, second, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 22u);
    // The thread message posted with a null window comes back with a null hwnd.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    // second's only message is already gone, so a filter on it finds nothing.
    EXPECT_FALSE(PeekMessageA(&msg, second, 0, 0, PM_REMOVE));

    // first's message is now the oldest left, and dispatching it calls RecordingProc exactly once
    // with its wParam.
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.hwnd, first);
    g_seen.clear();
    DispatchMessageA(&msg);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].wParam, 11u);

    // GetMessageA returns FALSE for WM_QUIT and carries code 3 in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT is taken once";

    // A null MSG gives FALSE, and a window filter naming no window gives -1.
    EXPECT_EQ(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE), FALSE);
    EXPECT_EQ(GetMessageA(&msg, reinterpret_cast<HWND>(0x1234), 0, 0), -1);
}

TEST_F(WindowTest, TypedTextArrivesAsCharactersOfTheLayout) {
    HWND window = Create(0, 0, 100, 100);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    // Showing the window gives it an SDL window, whose id routes the pushed events back to it.
    const uint32_t id = txplatform::SdlWindowId(window);
    ASSERT_NE(id, 0u) << "the dummy video driver makes windows";

    // A Q key-down plus text events, shaped the way SDL reports typing; the window layer turns
    // them into WM_KEYDOWN and WM_CHAR.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_q;
    key.key.keysym.scancode = SDL_SCANCODE_Q;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    std::strcpy(text.text.text, "Q");
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    std::strcpy(text.text.text, "a\xC3\xA9\xE2\x82\xAC"); // a, e-acute, euro sign
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    SDL_Event enter = key;
    enter.key.keysym.sym = SDLK_RETURN;
    enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
    ASSERT_EQ(SDL_PushEvent(&enter), 1);

    g_seen.clear();
    DispatchAll();
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Seen& seen : g_seen)
        if (seen.message == WM_CHAR || seen.message == WM_KEYDOWN)
            got.emplace_back(seen.message, seen.wParam);
    // Q yields a single WM_CHAR, from its text event. The UTF-8 text splits into one character per
    // code point: é becomes 0xE9 and the euro sign becomes '?'. Return has no text event, yet a
    // '\r' follows its key-down.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, 'Q'}, {WM_CHAR, 'Q'},     {WM_CHAR, 'a'},  {WM_CHAR, 0xE9},
        {WM_CHAR, '?'},    {WM_KEYDOWN, 0x0D}, {WM_CHAR, '\r'},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(WindowTest, CloseButtonDestroysTheWindowAndEndsTheLoop) {
    g_quitOnDestroy = true;
    HWND window = Create(100, 100, 100, 100);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event names the window by its SDL id, and the layer delivers it as WM_CLOSE.
    close.window.windowID = txplatform::SdlWindowId(window);
    ASSERT_EQ(SDL_PushEvent(&close), 1);

    // The viewer's loop: take messages while there are any, draw otherwise.
    int frames = 0;
    // msg starts zeroed so the loop condition reads a defined value. The 1000-frame cap turns a
    // missing WM_QUIT into a failure instead of a hang.
    MSG msg{};
    while (msg.message != WM_QUIT && frames < 1000) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            ++frames;
        }
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(IsWindow(window));
    const std::vector<UINT> seen = MessagesFor(window);
    ASSERT_GE(seen.size(), 2u);
    // WM_CLOSE must come right before WM_DESTROY, the last message this window saw.
    // PostQuitMessage(7) from WM_DESTROY is what ends the loop with code 7.
    EXPECT_EQ(seen[seen.size() - 2], WM_CLOSE);
    EXPECT_EQ(seen.back(), WM_DESTROY);

    // A program may refuse to close.
    g_quitOnDestroy = false;
    g_keepOpenOnClose = true;
    HWND stubborn = Create(0, 0, 10, 10);
    // RecordingProc returns 0 for this WM_CLOSE without reaching DefWindowProcA, so the window
    // survives.
    ASSERT_TRUE(PostMessageA(stubborn, WM_CLOSE, 0, 0));
    DispatchAll();
    EXPECT_TRUE(IsWindow(stubborn));
}

TEST_F(WindowTest, DestroyedWindowsTakeTheirMessagesAndOwnedWindowsAlong) {
    HWND owner = Create(0, 0, 10, 10);
    // Created with owner as its parent, so destroying owner takes owned down too.
    HWND owned = Create(0, 0, 10, 10, WS_OVERLAPPEDWINDOW, owner);
    ASSERT_TRUE(owner && owned);
    ASSERT_TRUE(PostMessageA(owner, WM_USER, 0, 0));
    ASSERT_TRUE(PostMessageA(owned, WM_USER, 0, 0));
    g_seen.clear();
    EXPECT_TRUE(DestroyWindow(owner));
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_FALSE(IsWindow(owned));
    // g_seen was cleared just before, so owned received only WM_DESTROY and no WM_CLOSE.
    EXPECT_EQ(MessagesFor(owned), std::vector<UINT>{WM_DESTROY});

    MSG msg;
    // The messages posted to both windows were removed along with them.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(PostMessageA(owner, WM_USER, 0, 0));
    // Every call on the dead handle fails, SendMessageA returns 0, and a dead window cannot serve
    // as a parent.
    EXPECT_EQ(SendMessageA(owner, WM_USER, 0, 0), 0);
    EXPECT_FALSE(SetWindowTextA(owner, "x"));
    EXPECT_FALSE(DestroyWindow(owner));
    RECT rect;
    EXPECT_FALSE(GetClientRect(owner, &rect));
    EXPECT_EQ(Create(0, 0, 10, 10, WS_OVERLAPPEDWINDOW, owner), nullptr) << "dead parent";
}

TEST_F(WindowTest, PaintIsAskedOnceWhenShownAndFromUpdateWindow) {
    HWND window = Create(0, 0, 10, 10);
    ASSERT_NE(window, nullptr);
    // Dispatching right after creation must not paint a hidden window.
    DispatchAll();
    EXPECT_TRUE(MessagesFor(window) == (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE}))
        << "a hidden window is not painted";

    g_seen.clear();
    // ShowWindow returns whether the window was visible before: FALSE here, and TRUE when it is
    // hidden at the end.
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(UpdateWindow(window));
    std::vector<UINT> seen = MessagesFor(window);
    // ShowWindow sends WM_SHOWWINDOW and UpdateWindow sends one WM_PAINT, and nothing more
    // arrives.
    EXPECT_EQ(seen, (std::vector<UINT>{WM_SHOWWINDOW, WM_PAINT}));

    // Painting does not repeat by itself (a display may expose the window
    // once more, nothing beyond that).
    DispatchAll();
    // The first DispatchAll absorbs the one allowed repaint, and the second must bring none.
    g_seen.clear();
    DispatchAll();
    seen = MessagesFor(window);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_PAINT), 0);
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
}

TEST_F(WindowTest, ScreenShowsWindowPicturesAtTheirPlaces) {
    HWND back = Create(10, 20, 4, 3);
    HWND front = Create(12, 21, 2, 2);
    ASSERT_TRUE(back && front);
    ShowWindow(back, SW_SHOW);
    ShowWindow(front, SW_SHOW);
    // Twelve pixels cover back's 4 by 3 client exactly, with a 16-byte pitch of four 4-byte
    // pixels.
    const std::vector<uint32_t> red(12, 0xFFFF0000u);
    // A picture of half the client size is stretched over it.
    const uint32_t blue = 0x000000FFu;
    ASSERT_TRUE(txplatform::ShowWindowImage(back, red.data(), 4, 3, 16));
    ASSERT_TRUE(txplatform::ShowWindowImage(front, &blue, 1, 1, 4));

    std::vector<uint32_t> picture;
    int width = 0, height = 0;
    ASSERT_TRUE(txplatform::ReadWindowImage(back, &picture, &width, &height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    // Reading back gives the picture as stored, at its own size.
    EXPECT_EQ(picture, red);

    std::vector<uint32_t> screen(32 * 32);
    // The screen is 32 by 32 pixels at 128 bytes per row. Client positions come from
    // WindowClientOrigin instead of being assumed to equal the creation coordinates.
    txplatform::ComposeScreen(screen.data(), 32, 32, 32 * 4);
    POINT origin;
    ASSERT_TRUE(txplatform::WindowClientOrigin(back, &origin));
    const int bx = origin.x, by = origin.y;
    ASSERT_TRUE(txplatform::WindowClientOrigin(front, &origin));
    auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * 32 + x]; };
    // Outside any window the screen is opaque black, and the blue pixel, stored without alpha,
    // shows up with alpha 0xFF.
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(at(bx, by), 0xFFFF0000u);
    EXPECT_EQ(at(bx + 3, by), 0xFFFF0000u);
    EXPECT_EQ(at(bx, by + 2), 0xFFFF0000u);
    // bx + 4 is just past back's 4-pixel-wide client, so it is black again.
    EXPECT_EQ(at(bx + 4, by), 0xFF000000u);
    EXPECT_EQ(at(origin.x, origin.y), 0xFF0000FFu) << "the front window covers the back one";
    EXPECT_EQ(at(origin.x + 1, origin.y + 1), 0xFF0000FFu);

    // Hiding front uncovers back's red at the same spot.
    ShowWindow(front, SW_HIDE);
    txplatform::ComposeScreen(screen.data(), 32, 32, 32 * 4);
    EXPECT_EQ(at(origin.x, origin.y), 0xFFFF0000u);
}

TEST_F(WindowTest, FullScreenCoversTheDesktopAndGivesThePlaceBack) {
    HWND window = Create(100, 100, 100, 100);
    ASSERT_NE(window, nullptr);
    RECT desktop, client;
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
    // Full screen makes the client exactly the desktop's size.
    ASSERT_TRUE(txplatform::EnterFullScreen(window));
    EXPECT_TRUE(txplatform::IsFullScreen(window));
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, desktop.right);
    EXPECT_EQ(client.bottom, desktop.bottom);

    // Sizing while full screen decides where the window returns.
    EXPECT_TRUE(SetWindowPos(window, nullptr, 0, 0, 400, 400, SWP_NOZORDER | SWP_NOMOVE));
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, desktop.right);
    // Leaving restores the 400 by 400 size set while full screen, and the frame returns to 100,100
    // because that call kept the position.
    ASSERT_TRUE(txplatform::LeaveFullScreen(window));
    EXPECT_FALSE(txplatform::IsFullScreen(window));
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 400);
    RECT frame;
    ASSERT_TRUE(GetWindowRect(window, &frame));
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.top, 100);
}

} // namespace
