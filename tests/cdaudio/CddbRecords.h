#pragma once
// CDDB answers as servers send them, for the parser and client tests.
#include <string>

namespace tonecast::cdaudio::testing {

// A read answer (xmcd record) with continued lines, EXTD data and a play order.
inline std::string XmcdRecord(const std::string& disc_id = "7a0aa30b") {
  return "210 rock " + disc_id + " CD database entry follows (until terminating `.')\r\n"
         "# xmcd\r\n"
         "#\r\n"
         "# Track frame offsets:\r\n"
         "#\t150\r\n"
         "#\t21052\r\n"
         "#  40000\r\n"
         "#\r\n"
         "# Disc length: 2730 seconds\r\n"
         "#\r\n"
         "# Revision: 7\r\n"
         "# Submitted via: ExactAudioCopy v0.99pb5 beta\r\n"
         "#\r\n"
         "DISCID=" + disc_id + ",12345678\r\n"
         "DTITLE=The Artist / The Al\r\n"
         "DTITLE=bum\r\n"
         "TTITLE0=Opening\r\n"
         "TTITLE1=Middle\\tPart\r\n"
         "TTITLE2=Closing \r\n"
         "TTITLE2=Time\r\n"
         "EXTD=YEAR: 1999 ID3G: 17\\nGENRE : Progressive\r\n"
         "EXTD=\\nsome notes\r\n"
         "EXTT0=first\r\n"
         "EXTT0= more\r\n"
         "EXTT1=second\r\n"
         "PLAYORDER=2,0, 1\r\n";
}

}  // namespace tonecast::cdaudio::testing
