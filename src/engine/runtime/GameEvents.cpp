// The game's events from SDL's.
#include "runtime/GameEvents.h"

#include <SDL.h>

#include <cstring>
#include <utility>

#include "runtime/Input.h"

namespace kel {

namespace {

/// The game's number of an SDL mouse button (1 left, 2 right, 3 middle), 0 for others.
int gameButton(Uint8 button) {
    // Other buttons, such as the side buttons, give 0, and take() drops their events.
    return button == SDL_BUTTON_LEFT ? 1 : button == SDL_BUTTON_RIGHT ? 2 : button == SDL_BUTTON_MIDDLE ? 3 : 0;
}

// The connection event's name: beginFrame compares names by their text against it to find the
// events it keeps.
constexpr const char* kConnection = "手柄连接事件";

}  // namespace

// Delivered: everything goes. Not delivered: only the connection events stay and all the others
// are dropped as stale.
void GameEvents::beginFrame() {
    if (delivered_)
        events_.clear();
    else
        std::erase_if(events_, [](const GameEvent& event) { return std::strcmp(event.function, kConnection) != 0; });
    // The new frame's events count as undelivered until delivered() is called.
    delivered_ = false;
}

// number holds four values; every call here passes at most four. `function` is kept as a pointer,
// so it must outlive the event, which the string literals passed here do.
GameEvent& GameEvents::add(const char* function, std::initializer_list<double> numbers) {
    GameEvent& event = events_.emplace_back();
    event.function = function;
    for (double value : numbers) event.number[event.numbers++] = value;
    return event;
}

void GameEvents::takeClose() {
    // Closing the last window also sends a quit: the game is asked once.
    if (events_.empty() || !events_.back().close) add("关闭窗口事件", {}).close = true;
}

void GameEvents::take(const SDL_Event& event, int slot) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // A key with no game number gives 0 and is dropped.
        const int key = Input::virtualKey(event.key.keysym.sym);
        if (!key) break;
        if (event.type == SDL_KEYUP) {
            add("按键弹起事件", {double(key)});
            break;
        }
        GameEvent& down = add("按键按下事件", {double(key)});
        down.extra = GameEvent::Extra::Flag;
        // The flag tells a key held down and repeating from a new press.
        down.flag = event.key.repeat != 0;
        break;
    }
    case SDL_TEXTINPUT: {
        // Only what Input::printable keeps is passed on; when nothing is left, no event is added.
        std::string typed = Input::printable(event.text.text);
        if (typed.empty()) break;
        GameEvent& text = add("文字输入事件", {});
        text.extra = GameEvent::Extra::Text;
        text.text = std::move(typed);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = gameButton(event.button.button);
        if (!button) break;
        // A press also passes the click count (2 for a double click) as its fourth number; a
        // release passes only three numbers.
        if (event.type == SDL_MOUSEBUTTONDOWN)
            add("鼠标按下事件", {double(event.button.x), double(event.button.y), double(button), double(event.button.clicks)});
        else
            add("鼠标弹起事件", {double(event.button.x), double(event.button.y), double(button)});
        break;
    }
    case SDL_MOUSEMOTION:
        add("鼠标移动事件", {double(event.motion.x), double(event.motion.y), double(event.motion.xrel),
                             double(event.motion.yrel)});
        break;
    case SDL_MOUSEWHEEL: {
        // With a flipped direction SDL reports the values inverted, so multiplying by -1 gives the
        // game the same sign for the same motion either way.
        const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        add("鼠标滚轮事件", {flip * event.wheel.x, flip * event.wheel.y});
        break;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // data1 and data2 are the new width and height.
            add("窗口大小改变事件", {double(event.window.data1), double(event.window.data2)});
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            GameEvent& focus = add("窗口焦点事件", {});
            focus.extra = GameEvent::Extra::Flag;
            focus.flag = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            break;
        }
        default:
            break;
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED: {
        // Slot 0 means Controllers::handle opened or closed nothing (already open, failed to open,
        // or unknown), so the game hears nothing.
        if (!slot) break;
        GameEvent& connection = add(kConnection, {double(slot)});
        connection.extra = GameEvent::Extra::Flag;
        connection.flag = event.type == SDL_CONTROLLERDEVICEADDED;
        break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (slot)
            add(event.type == SDL_CONTROLLERBUTTONDOWN ? "手柄按下事件" : "手柄弹起事件",
                {double(slot), double(event.cbutton.button + 1)});
        break;
    default:
        break;
    }
}

}  // namespace kel
