#pragma once

#include <cstdint>
#include <string>

#include "Misuse.h"
#include "toolkit/Forms.h"

namespace mKorvel {
void Start();
}

// The keyboard buffer: every key typed into the window, as characters, in order.
// Escape ends the program. It also carries the event pump of the pens.
//
// A program has one, KeyBuffer, made by the library's start step and never
// destroyed: the window hands its keys to that one alone, so a keyboard buffer
// of the program's own would wait for keys for ever. Making or deleting one
// stops the compilation with a message that says so.
class Tastaturpuffer {
 public:
  // Create, as a program would write it: does not compile.
  template <typename Never = void>
  Tastaturpuffer() {
    static_assert(mKorvel::detail::kNever<Never>,
                  "the program's one keyboard buffer is KeyBuffer, made by the library: read "
                  "KeyBuffer->Buffer; the objects a program makes (Bildschirm, Stift, Buntstift, "
                  "Maus) are made with new and ended with Release()");
  }

  // Escape: its message, then the halt. The keys of the key-down table append
  // their code; other keys nothing. Key is left unchanged.
  void HandleKeyDown(tk::TObject* Sender, std::uint16_t& Key, tk::TShiftState Shift);
  // Appends the character.
  void HandleKeyPress(tk::TObject* Sender, char& Key);
  // The event pump: the window handles every pending event, then it returns.
  // Called in a loop with nothing happening (a wait for a key), it rests a few
  // milliseconds at a time until input arrives, instead of spinning.
  void ProcessEvents();
  void Append(unsigned char Code);  // adds a code to Buffer, as a key would

  // Every key so far, as codes: characters in Windows-1252, Enter 0 then 13,
  // Tab 16 then 9, F1..F12 1..12, arrows 23..27; never emptied by the library.
  std::string Buffer;

  Tastaturpuffer(const Tastaturpuffer&) = delete;  // KeyBuffer is the one keyboard buffer
  Tastaturpuffer& operator=(const Tastaturpuffer&) = delete;

 private:
  friend void mKorvel::Start();
  struct LibraryStart {};
  // Create: Buffer empty. Only the library's start step makes the one buffer.
  explicit Tastaturpuffer(LibraryStart) {}
  // Destroy: releases Buffer; the library never calls it.
  virtual ~Tastaturpuffer();  // the program's one keyboard buffer is KeyBuffer: never delete it
};

// The code that a key's key-down appends (Tab 16, Enter 0, F1 1, ..., Down 27), or
// -1 for keys that append nothing on their key-down.
int KeyDownCode(std::uint16_t virtualKey);
