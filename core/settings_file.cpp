#include "core/settings_file.h"

namespace ty {

namespace {

// One access per kind of value, on the current section. Reading returns what the file holds or,
// when the key is absent, the value given; writing writes the value given and returns it, so the
// walk below can assign the result back either way.
class Access {
 public:
  // writer is null when reading.
  Access(const Profile& reader, Profile* writer) : reader_(reader), writer_(writer) {}

  void Section(std::string_view name) { section_ = name; }

  bool Switch(std::string_view key, bool value) {
    if (writer_) {
      writer_->WriteString(section_, key, value ? "1" : "0");
      return value;
    }
    return reader_.ReadInt(section_, key, value ? 1 : 0) != 0;
  }

  int32_t Integer(std::string_view key, int32_t value) {
    if (writer_) {
      writer_->WriteString(section_, key, std::to_string(value));
      return value;
    }
    return reader_.ReadInt(section_, key, value);
  }

  uint32_t Colour(std::string_view key, uint32_t value) {
    if (writer_) {
      writer_->WriteString(section_, key, std::to_string(value));
      return value;
    }
    // The profile reader wraps modulo 2^32, so "-1" and "4294967295" are the same colour.
    return static_cast<uint32_t>(reader_.ReadInt(section_, key, static_cast<int32_t>(value)));
  }

  std::string Symbol(std::string_view key, const std::string& value) {
    if (writer_) {
      writer_->WriteString(section_, key, SymbolProfileValue(value));
      return value;
    }
    return reader_.ReadString(section_, key, value);
  }

  // A list index: one outside the list's items selects the first item.
  int ListIndex(std::string_view key, int value, int itemCount) {
    const int32_t index = Integer(key, ListIndexOrFirst(value, itemCount));
    return ListIndexOrFirst(index, itemCount);
  }

 private:
  const Profile& reader_;
  Profile* writer_;
  std::string_view section_;
};

// Sections in the order visited: WINDOWS (StayOnTop, TranspValue), QUESTIONS (ShowDelImage,
// ShowStartConv, ShowStopConv, ShowAfterConv, ShowFullExit), MESSAGES (SetFlashWin), OTHER
// (SetFocAftConv, ShowParWinErr), COLORS (Colors_Numb, then Color[n].Color and Color[n].Symbol for
// n = 1 ... 50), IMAGERAR (Rar, Hor, Hor_Numb, Ver, Ver_Numb).
void Exchange(Access& ini, AppOptions& options, ConversionSettings& settings) {
  ini.Section("WINDOWS");
  options.StayOnTop = ini.Switch("StayOnTop", options.StayOnTop);
  options.TranspValue = ini.Integer("TranspValue", options.TranspValue);

  ini.Section("QUESTIONS");
  options.ShowDelImage = ini.Switch("ShowDelImage", options.ShowDelImage);
  options.ShowStartConv = ini.Switch("ShowStartConv", options.ShowStartConv);
  options.ShowStopConv = ini.Switch("ShowStopConv", options.ShowStopConv);
  options.ShowAfterConv = ini.Switch("ShowAfterConv", options.ShowAfterConv);
  options.ShowFullExit = ini.Switch("ShowFullExit", options.ShowFullExit);

  ini.Section("MESSAGES");
  options.SetFlashWin = ini.Switch("SetFlashWin", options.SetFlashWin);

  ini.Section("OTHER");
  options.SetFocAftConv = ini.Switch("SetFocAftConv", options.SetFocAftConv);
  options.ShowParWinErr = ini.Switch("ShowParWinErr", options.ShowParWinErr);

  ini.Section("COLORS");
  settings.colorCountIndex = ini.ListIndex("Colors_Numb", settings.colorCountIndex, kColorCountItems);
  for (int n = 1; n <= kPaletteSize; ++n) {
    ColorEntry& entry = settings.palette[static_cast<size_t>(n - 1)];
    entry.Color = ini.Colour(ColorKey(n), entry.Color);
    entry.Symbol = ini.Symbol(SymbolKey(n), entry.Symbol);
  }

  ini.Section("IMAGERAR");
  Compression& compression = settings.compression;
  compression.shrink = ini.Switch("Rar", compression.shrink);
  compression.horizontal = ini.Switch("Hor", compression.horizontal);
  compression.horizontalFactorIndex = ini.ListIndex("Hor_Numb", compression.horizontalFactorIndex, kFactorItems);
  compression.vertical = ini.Switch("Ver", compression.vertical);
  compression.verticalFactorIndex = ini.ListIndex("Ver_Numb", compression.verticalFactorIndex, kFactorItems);
}

// The bytes a profile reader may trim off the ends of a value; the no-break space is one of them
// for readers that trim by Unicode's idea of white space.
bool MayBeTrimmed(unsigned char byte) { return IsProfileBlank(byte) || byte == 0xA0; }

}  // namespace

void ReadSettings(const Profile& profile, AppOptions& options, ConversionSettings& settings) {
  Access ini(profile, nullptr);
  Exchange(ini, options, settings);
}

void WriteSettings(Profile& profile, const AppOptions& options, const ConversionSettings& settings) {
  AppOptions optionsCopy = options;
  ConversionSettings settingsCopy = settings;
  Access ini(profile, &profile);
  Exchange(ini, optionsCopy, settingsCopy);
}

std::string ColorKey(int entryNumber) { return "Color[" + std::to_string(entryNumber) + "].Color"; }

std::string SymbolKey(int entryNumber) { return "Color[" + std::to_string(entryNumber) + "].Symbol"; }

std::string SymbolProfileValue(std::string_view symbol) {
  symbol = symbol.substr(0, symbol.find_first_of(std::string_view("\0\r\n", 3)));
  if (symbol.empty()) return std::string();
  const auto first = static_cast<unsigned char>(symbol.front());
  const auto last = static_cast<unsigned char>(symbol.back());
  if (MayBeTrimmed(first) || MayBeTrimmed(last) || first == '"' || first == '\'') {
    std::string quoted;
    quoted.reserve(symbol.size() + 2);
    quoted += '"';
    quoted += symbol;
    quoted += '"';
    return quoted;
  }
  return std::string(symbol);
}

uint8_t TranspAlpha(int32_t transpValue) { return static_cast<uint8_t>(transpValue & 0xFF); }

}  // namespace ty
