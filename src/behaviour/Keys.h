#pragma once

// The keyboard in the behaviour's own words: each window translates its platform's key
// events into these, and the behaviour decides what they do.
namespace kairon::behaviour {

// The keys the behaviour tells apart by themselves; every other key is Other (a character it
// types reaches the behaviour as a typed character).
enum class Key { Other, Enter, Up, Down, Z };

// A key going down, before the focused control sees it.
struct KeyStroke {
    Key key = Key::Other;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool repeat = false; // the key is held down and repeats
};

} // namespace kairon::behaviour
