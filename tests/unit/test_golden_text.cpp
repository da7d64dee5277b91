// Text from a UTF-8 source file, compared pixel by pixel with
// tests/data/golden_utf8.png: umlauts, the sharp s, the euro sign, quotes and
// dashes as the literals spell them, the same text as Windows-1252 bytes (as typed
// into the window) below it, and a character Windows-1252 lacks, whose bytes write
// as Windows-1252 characters. Rewritten only by scripts/update-golden.
#include <gtest/gtest.h>

#include "mKorvel.h"
#include "support/Golden.h"
#include "support/Harness.h"

namespace {

TEST(GoldenText, Utf8TextMatchesThePicture) {
  harness::OpenScreen(320, 100);
  auto* pen = new Buntstift();
  pen->MoveTo(10, 10);
  pen->Print("Größe Übung ß €");  // this file is UTF-8
  pen->MoveTo(10, 28);
  pen->SetColor(1);
  pen->WriteText("„Anführung“ – Gedanke … ‰");
  pen->MoveTo(10, 46);
  pen->SetColor(10);
  pen->Print(
      "Gr\xF6\xDF"
      "e \xDC"
      "bung \xDF \x80");  // Windows-1252 bytes
  pen->MoveTo(10, 64);
  pen->SetColor(5);
  pen->Print("Zeichen außerhalb: 中");
  pen->Release();

  harness::ExpectMatchesGolden(harness::Picture(), "golden_utf8");
}

}  // namespace
