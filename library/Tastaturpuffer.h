#pragma once

#include <cstdint>
#include <string>

#include "toolkit/Forms.h"

// The keyboard buffer: every key typed into the window, as characters, in order.
// Escape ends the program. It also carries the event pump of the pens.
class Tastaturpuffer {
 public:
  Tastaturpuffer() = default;  // Create: Buffer empty
  virtual ~Tastaturpuffer();   // Destroy: releases Buffer; the library never calls it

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
};

// The code that a key's key-down appends (Tab 16, Enter 0, F1 1, ..., Down 27), or
// -1 for keys that append nothing on their key-down.
int KeyDownCode(std::uint16_t virtualKey);
