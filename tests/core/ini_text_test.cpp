#include "core/ini_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace ty {
namespace {

constexpr int32_t kFallback = 77;

int32_t IntOf(const std::string& fileText, int32_t fallback = kFallback) {
  IniText document = IniText::Parse(fileText);
  return IniTextProfile(document).ReadInt("S", "k", fallback);
}

std::string StringOf(const std::string& fileText) {
  IniText document = IniText::Parse(fileText);
  return IniTextProfile(document).ReadString("S", "k", "fallback");
}

TEST(IniTextTest, IntegersAreReadAsGetPrivateProfileIntReadsThem) {
  struct Case {
    std::string line;
    int32_t expected;
  };
  const Case cases[] = {
      {"k=12", 12},
      {"k=  12abc", 12},
      {"k=\t9\t", 9},
      {"k=12 34", 12},
      {"k=007", 7},
      {"k=1e3", 1},
      {"k=-3", -3},
      {"k=+1", 1},
      {"k=\"42\"", 42},  // the quotes go before the number is read
      {"k='-8'", -8},
      // No digits: 0, not the default.
      {"k=abc", 0},
      {"k=-", 0},
      {"k=- 5", 0},
      {"k=B4294967297", 0},
      {"k=42A94967297", 42},
      // Modulo 2^32, as an unsigned result taken back as a signed one.
      {"k=4294967296", 0},
      {"k=4294967297", 1},
      {"k=-4294967297", -1},
      {"k=4294967295", -1},
      {"k=2147483648", INT_MIN},
      {"k=2147483647", INT_MAX},
      // Base prefixes, lower case only.
      {"k=0x1F", 31},
      {"k=0xff", 255},
      {"k=-0x10", -16},
      {"k=0o17", 15},
      {"k=0b101", 5},
      {"k=0b102", 2},
      {"k=0X1F", 0},
      // An empty value, with or without quotes, gives the default like an absent key.
      {"k=", kFallback},
      {"k=\"\"", kFallback},
      {"k=''", kFallback},
      {"kk=5", kFallback},
      {"k", kFallback},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntOf("[S]\r\n" + c.line + "\r\n"), c.expected) << c.line;
  }
  EXPECT_EQ(IntOf("[T]\r\nk=5\r\n"), kFallback) << "other section";
  EXPECT_EQ(IntOf(""), kFallback) << "empty file";
}

TEST(IniTextTest, StringsAreTrimmedAndLoseOnePairOfEnclosingQuotes) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"k=abc", "abc"},
      {"k=  abc  ", "abc"},
      {"k=\t a b \t", "a b"},
      {"  k  =  v  ", "v"},
      {"k=a=b", "a=b"},
      {"k=", ""},
      {"k=\"  x \"", "  x "},
      {"k=\" \"", " "},
      {"k='q'", "q"},
      {"k=\"'q'\"", "'q'"},
      {"k=\"\"q\"\"", "\"q\""},
      {"k=\"a\"b\"", "a\"b"},
      {"k=\"\"", ""},
      {"k=\"", "\""},
      {"k='", "'"},
      {"k='q\"", "'q\""},
      {"k=q\"", "q\""},
      {"k=\xC0\xE1\xA7", "\xC0\xE1\xA7"},
      {"k=;not a comment", ";not a comment"},
      {std::string("k=a\0b", 5), "a"},
      {"other=1", "fallback"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringOf("[S]\r\n" + c.line + "\r\n"), c.expected) << c.line;
  }
}

TEST(IniTextTest, StringsAreCutToTheReadersBuffer) {
  const std::string longValue(kProfileStringLimit + 100, 'a');
  EXPECT_EQ(StringOf("[S]\r\nk=" + longValue + "\r\n"), std::string(kProfileStringLimit, 'a'));
  const std::string fitting(kProfileStringLimit, 'b');
  EXPECT_EQ(StringOf("[S]\r\nk=\"" + fitting + "\"\r\n"), fitting);
}

TEST(IniTextTest, AnAbsentKeyGivesTheFallbackUnchanged) {
  IniText document = IniText::Parse("[S]\r\nother=1\r\n");
  const IniTextProfile profile(document);
  EXPECT_EQ(profile.ReadString("S", "k", "  x  "), "  x  ");
  EXPECT_EQ(profile.ReadString("S", "k", "\"q\""), "\"q\"");
  EXPECT_EQ(profile.ReadString("T", "k", ""), "");
  EXPECT_EQ(profile.ReadInt("S", "k", -12345), -12345);
}

TEST(IniTextTest, NamesCompareWithoutCase) {
  const IniText document = IniText::Parse(
      "[Windows]\r\nstayontop=1\r\n"
      "[\xD6\xC2\xC5\xD2\xC0 \xA8]\r\n\xCA\xEB\xFE\xF7=2\r\n");  // "[ЦВЕТА Ё]", "Ключ=2"
  EXPECT_EQ(document.FindValue("WINDOWS", "StayOnTop"), "1");
  EXPECT_EQ(document.FindValue("wInDoWs", "STAYONTOP"), "1");
  EXPECT_EQ(document.FindValue("\xF6\xE2\xE5\xF2\xE0 \xB8", "\xEA\xCB\xDE\xD7"), "2");  // "цвета ё", "кЛЮЧ"
  EXPECT_FALSE(document.FindValue("Window", "StayOnTop"));
  EXPECT_FALSE(document.FindValue("Windows", "StayOnTo"));
}

TEST(IniTextTest, LinesAreReadAsTheProfileFunctionsReadThem) {
  const IniText document = IniText::Parse(
      "top=0\r\n"      // before any section: in none
      "  [ A ]  \r\n"  // blanks around and inside the brackets
      "k=1\r\n"
      "k=2\r\n"   // a second key of the same name is never found
      "bare\r\n"  // no '=': kept, never found
      "[B\r\n"    // no ']': not a section, so still in A
      "b=3\r\n"
      "[a]\r\n"  // a second section of the same name is never searched
      "k=9\r\n"
      "late=4\r\n");
  EXPECT_FALSE(document.FindValue("", "top"));
  EXPECT_EQ(document.FindValue("A", "k"), "1");
  EXPECT_FALSE(document.FindValue("A", "bare"));
  EXPECT_FALSE(document.FindValue("B", "b"));
  EXPECT_EQ(document.FindValue("A", "b"), "3");
  EXPECT_FALSE(document.FindValue("A", "late"));
}

TEST(IniTextTest, AllThreeLineEndsSeparateLines) {
  const std::string texts[] = {"[S]\r\na=1\r\nb=2\r\n", "[S]\na=1\nb=2\n", "[S]\ra=1\rb=2\r",
                               "[S]\r\na=1\rb=2\n", "[S]\na=1\r\nb=2"};
  for (const std::string& text : texts) {
    const IniText document = IniText::Parse(text);
    EXPECT_EQ(document.FindValue("S", "a"), "1") << text;
    EXPECT_EQ(document.FindValue("S", "b"), "2") << text;
    EXPECT_EQ(document.Text(), "[S]\r\na=1\r\nb=2\r\n") << text;
  }
}

TEST(IniTextTest, TextKeepsEveryLineAsItWas) {
  const char kText[] =
      "garbage without equals\r\n"
      "\r\n"
      "  ; a comment = with equals\r\n"
      "[A]   \r\n"
      "  Key =  spaced value  \r\n"
      "\t\r\n"
      "x=\xC0\0\xFF\r\n";
  const std::string text(kText, sizeof(kText) - 1);
  EXPECT_EQ(IniText::Parse(text).Text(), text);
  EXPECT_EQ(IniText::Parse("").Text(), "");
}

TEST(IniTextTest, WritingFromNothingGivesTheWindowsLayout) {
  IniText document;
  IniTextProfile profile(document);
  profile.WriteString("App1", "key1", "string1");
  profile.WriteString("App1", "key2", "string2");
  profile.WriteString("App1", "key3", "string3");
  profile.WriteString("App2", "key4", "string4");
  profile.WriteString("App3", "key5", "string5");
  profile.WriteString("App3", "empty", "");
  EXPECT_EQ(document.Text(),
            "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n"
            "[App2]\r\nkey4=string4\r\n"
            "[App3]\r\nkey5=string5\r\nempty=\r\n");
}

TEST(IniTextTest, WritingEditsInPlaceAndKeepsEverythingElse) {
  IniText document = IniText::Parse(
      "; notes\r\n"
      "[A]\r\n"
      "x=1\r\n"
      "  K = old \r\n"
      "bare\r\n"
      "\r\n"
      "[B]\r\n"
      "y=2\r\n");
  document.SetValue("a", "k", "new");   // replaced, spelled as in the file
  document.SetValue("A", "x", "1");     // unchanged value: the line stays
  document.SetValue("A", "z", "3");     // new key: after the section's last non-blank line
  document.SetValue("B", "w", "");      // new key at the end of the last section
  document.SetValue("C", "v", "5");     // new section at the end
  document.SetValue("A", "bare", "6");  // a line without '=' is no key
  EXPECT_EQ(document.Text(),
            "; notes\r\n"
            "[A]\r\n"
            "x=1\r\n"
            "K=new\r\n"
            "bare\r\n"
            "z=3\r\n"
            "bare=6\r\n"
            "\r\n"
            "[B]\r\n"
            "y=2\r\n"
            "w=\r\n"
            "[C]\r\n"
            "v=5\r\n");
  document.SetValue("A", "K", "  old value with its spaces  ");
  EXPECT_EQ(document.FindValue("A", "k"), "old value with its spaces");
}

TEST(IniTextTest, WritingReachesOnlyTheFirstOfDuplicates) {
  IniText document = IniText::Parse("[A]\r\nk=1\r\nk=2\r\n[A]\r\nk=3\r\nj=4\r\n");
  document.SetValue("A", "k", "5");
  document.SetValue("A", "j", "6");
  EXPECT_EQ(document.Text(), "[A]\r\nk=5\r\nk=2\r\nj=6\r\n[A]\r\nk=3\r\nj=4\r\n");
  EXPECT_EQ(document.FindValue("A", "j"), "6");
}

TEST(IniTextTest, AValueCannotBreakItsLine) {
  const std::string values[] = {"ab\r\n[X]\r\nc=d", "ab\nc", "ab\rc", std::string("ab\0c", 4)};
  for (const std::string& value : values) {
    IniText document;
    document.SetValue("S", "k", value);
    EXPECT_EQ(document.Text(), "[S]\r\nk=ab\r\n");
  }
}

TEST(IniTextTest, ValuesFromTheDocumentItselfCanBeWritten) {
  IniText document = IniText::Parse("[A]\r\nk=short\r\n[B]\r\nm=x\r\n");
  for (int i = 0; i < 40; ++i) {
    // A view into the document, while the edit grows the document's storage.
    const std::string_view value = *document.FindValue("A", "k");
    document.SetValue("S" + std::to_string(i), "k", value);
  }
  EXPECT_EQ(document.FindValue("S39", "k"), "short");
  const std::string_view own = *document.FindValue("B", "m");
  document.SetValue("B", "m", own);
  EXPECT_EQ(document.FindValue("B", "m"), "x");
}

}  // namespace
}  // namespace ty
