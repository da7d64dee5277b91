#include "Tastaturpuffer.h"

#include "toolkit/Dialogs.h"
#include "toolkit/System.h"

Tastaturpuffer::~Tastaturpuffer() = default;

int KeyDownCode(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case 9: return 16;    // Tab
    case 13: return 0;    // Enter
    case 19: return 15;   // Pause
    case 33: return 21;   // Page Up
    case 34: return 22;   // Page Down
    case 35: return 20;   // End
    case 36: return 19;   // Home
    case 37: return 26;   // Left
    case 38: return 24;   // Up
    case 39: return 23;   // Right
    case 40: return 27;   // Down
    case 44: return 13;   // Print Screen
    case 45: return 17;   // Insert
    case 46: return 18;   // Delete
    case 145: return 14;  // Scroll Lock
    default: break;
  }
  if (virtualKey >= 112 && virtualKey <= 123) return virtualKey - 111;  // F1..F12: 1..12
  return -1;
}

void Tastaturpuffer::HandleKeyDown(tk::TObject*, std::uint16_t& Key, tk::TShiftState) {
  if (Key == 27) {
    tk::MessageDlg("Der Benutzer beendet das Programm vorzeitig mit der ESC-Taste", tk::mtCustom,
                   tk::mbOK, 0);
    tk::Halt();
  }
  const int code = KeyDownCode(Key);
  if (code >= 0) Append(static_cast<unsigned char>(code));
}

void Tastaturpuffer::HandleKeyPress(tk::TObject*, char& Key) {
  Append(static_cast<unsigned char>(Key));
}

// A program's query too: in a loop with nothing happening it waits for input.
void Tastaturpuffer::ProcessEvents() { tk::Application.ProcessMessagesOrWait(); }

void Tastaturpuffer::Append(unsigned char Code) { Buffer.push_back(static_cast<char>(Code)); }
