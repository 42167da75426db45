#include "sim/Scenario.h"

#include <algorithm>
#include <charconv>

#include "sim/EntryPoints.h"
#include "sim/Lines.h"

namespace trelvik::sim {

namespace {

// A word with the line it stood on. A statement can run over several lines, so each token keeps
// its own number, and an error names the line of the bad word rather than that of the keyword.
struct Token {
    std::string_view text;
    int line;
};

// One statement: its keyword and the tokens after it, which may run on over indented lines.
struct Statement {
    Token keyword;
    std::vector<Token> words;
};

std::vector<Statement> SplitStatements(std::string_view text) {
    std::vector<Statement> statements;
    int lineNumber = 0;
    for (std::string_view line : SplitLines(text)) {
        // Counted before anything is skipped, so blank and comment-only lines are numbered too and
        // the first line is 1.
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        // A leading space or tab makes the line a continuation of the statement above. Lines
        // without words are dropped before this is used, so a blank line between the two does not
        // separate them.
        const bool continues = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        std::vector<Token> tokens;
        for (std::string_view word : SplitWords(line)) {
            tokens.push_back({word, lineNumber});
        }
        if (tokens.empty()) {
            continue;
        }
        // An indented line with no statement before it has nothing to continue, so it falls
        // through and starts one itself.
        if (continues && !statements.empty()) {
            statements.back().words.insert(statements.back().words.end(), tokens.begin(),
                                           tokens.end());
            continue;
        }
        // The tokens are not empty here, so begin() + 1 is valid. "latency * ms=5" gives the
        // keyword "latency" and the words "*" and "ms=5"; a lone keyword gives no words, which the
        // parsers must check before they call front().
        statements.push_back({tokens.front(), {tokens.begin() + 1, tokens.end()}});
    }
    return statements;
}

// Thrown only inside this file, to carry a parse problem to ParseScenario.
struct ParseError {
    int line;
    std::string message;
};

// Being noreturn, it may end a function that has a return type, as in ParseAppearance and YesNo,
// without a return after it.
[[noreturn]] void Fail(const Token& token, std::string message) {
    throw ParseError{token.line, std::move(message)};
}

// The maximum is inclusive. Callers cast the result to a narrower type, which loses nothing only
// because they pass a maximum that fits that type. The value may be just part of the token, as in
// "opens:5", while the token supplies the line.
uint64_t Number(const Token& token, std::string_view value, uint64_t maximum) {
    std::optional<uint64_t> number = ParseNumber(value);
    if (!number || *number > maximum) {
        Fail(token,
             "'" + std::string(value) + "' is not a number from 0 to " + std::to_string(maximum));
    }
    return *number;
}

// Splits "key=value" and "key[index]=value".
struct KeyValue {
    std::string_view key;
    std::optional<std::string_view> index;
    std::optional<std::string_view> value;
};

// Cuts at the first '=', so a value may itself contain one. A word without '=' has no value at
// all, while "key=" has an empty one; callers rely on that difference to tell flags such as
// "always" from keys.
KeyValue SplitKeyValue(std::string_view word) {
    KeyValue result;
    size_t equals = word.find('=');
    std::string_view left = word.substr(0, equals);
    if (equals != std::string_view::npos) {
        result.value = word.substr(equals + 1);
    }
    size_t open = left.find('[');
    // For "reg[0x10]=5" the left side is 9 characters with '[' at 3, so the index is the 9 - 3 - 2
    // = 4 characters "0x10" and the key is "reg". Without a closing ']' the bracket stays part of
    // the key, which then matches no known key.
    if (open != std::string_view::npos && left.back() == ']') {
        result.index = left.substr(open + 1, left.size() - open - 2);
        left = left.substr(0, open);
    }
    result.key = left;
    return result;
}

Appearance ParseAppearance(const Token& token, std::string_view name) {
    if (name == "usb-stor") {
        return Appearance::UsbStor;
    }
    if (name == "usb-disk") {
        return Appearance::UsbDisk;
    }
    if (name == "usb-cdrom") {
        return Appearance::UsbCdrom;
    }
    if (name == "pcie") {
        return Appearance::Pcie;
    }
    Fail(token,
         "unknown appearance '" + std::string(name) + "' (usb-stor, usb-disk, usb-cdrom or pcie)");
}

bool YesNo(const Token& token, std::string_view value) {
    if (value == "yes") {
        return true;
    }
    if (value == "no") {
        return false;
    }
    Fail(token, "expected yes or no, not '" + std::string(value) + "'");
}

Content ParseContent(const Token& token, std::string_view value) {
    if (value == "default") {
        return {};
    }
    if (value == "blank") {
        return {Content::Kind::Blank, {}};
    }
    // The prefix is 5 characters long, so a bare "file:" without a name falls through to the error
    // below. Whether the file exists and has the right size is checked only when Session builds
    // the memory.
    if (value.starts_with("file:") && value.size() > 5) {
        std::string name(value.substr(5));
        if (name.find('/') != std::string::npos) {
            Fail(token, "a content file must lie in the state folder: '" + name + "'");
        }
        return {Content::Kind::File, name};
    }
    Fail(token, "content must be default, blank or file:NAME, not '" + std::string(value) + "'");
}

void ParseReturnWay(const Token& token, std::string_view value, ControllerSpec& setup) {
    if (value == "driver") {
        setup.returnWay = ReturnWay::AfterDriver;
    } else if (value == "never") {
        setup.returnWay = ReturnWay::Never;
    } else if (value.starts_with("opens:")) {
        setup.returnWay = ReturnWay::AfterOpens;
        // "opens:" is 6 characters, so "opens:3" stores 3. A bare "opens:" passes an empty value
        // to Number, which rejects it.
        setup.returnAfterOpens = static_cast<uint32_t>(Number(token, value.substr(6), 1000000));
    } else {
        Fail(token, "back must be opens:N, driver or never, not '" + std::string(value) + "'");
    }
}

void ApplyControllerKey(const Token& token, ControllerSpec& setup) {
    KeyValue kv = SplitKeyValue(token.text);
    if (!kv.value) {
        Fail(token, "expected key=value, not '" + std::string(token.text) + "'");
    }
    const std::string_view value = *kv.value;
    const std::string_view key = kv.key;
    if (kv.index) {
        const auto index = Number(token, *kv.index, 0xFFFF);
        const auto byte = static_cast<uint8_t>(Number(token, value, 0xFF));
        if (key == "reg") {
            setup.registers[static_cast<uint16_t>(index)] = byte;
        } else if (key == "status" && index < 16) {
            setup.statusBytes[static_cast<uint32_t>(index)] = byte;
        } else if (key == "ext" && index < 32) {
            setup.extendedBytes[static_cast<uint32_t>(index)] = byte;
        } else {
            Fail(token,
                 "unknown indexed key or index out of range: '" + std::string(token.text) + "'");
        }
        return;
    }
    if (key == "vid") {
        setup.vendorId = static_cast<uint16_t>(Number(token, value, 0xFFFF));
    } else if (key == "pid") {
        setup.productId = static_cast<uint16_t>(Number(token, value, 0xFFFF));
    } else if (key == "dm-pid") {
        setup.downloadProductId = static_cast<uint16_t>(Number(token, value, 0xFFFF));
    } else if (key == "back-pid") {
        setup.returnProductId = static_cast<uint16_t>(Number(token, value, 0xFFFF));
    } else if (key == "flash") {
        const uint64_t size = Number(token, value, 0x10000);
        if (size != 0xD000 && size != 0xF000 && size != 0x10000) {
            Fail(token, "flash must be 52K, 60K or 64K");
        }
        setup.codeSize = static_cast<uint32_t>(size);
    } else if (key == "mode") {
        setup.downloadMode = static_cast<int>(Number(token, value, 2));
    } else if (key == "reset-at-open") {
        if (value == "once") {
            setup.resetAtOpen = ResetAtOpen::Once;
        } else {
            setup.resetAtOpen = YesNo(token, value) ? ResetAtOpen::Yes : ResetAtOpen::No;
        }
    } else if (key == "efuse-path") {
        if (value != "library" && value != "registers") {
            Fail(token, "efuse-path must be library or registers");
        }
        setup.efuseThroughRegisters = value == "registers";
    } else if (key == "back") {
        ParseReturnWay(token, value, setup);
    } else if (key == "driver-id") {
        setup.driverHardwareId = std::string(value);
    } else if (key == "present") {
        setup.presentAtStart = YesNo(token, value);
    } else if (key == "eeprom") {
        setup.eepromSize = static_cast<uint32_t>(Number(token, value, 0xFFFF));
    } else if (key == "efuse") {
        setup.efuseSize = static_cast<uint32_t>(Number(token, value, 16));
        if (setup.efuseSize != 0 && setup.efuseSize != 8 && setup.efuseSize != 16) {
            Fail(token, "efuse must be 0, 8 or 16");
        }
    } else if (key == "flash-content") {
        setup.flashContent = ParseContent(token, value);
    } else if (key == "eeprom-content") {
        setup.eepromContent = ParseContent(token, value);
    } else if (key == "efuse-content") {
        setup.efuseContent = ParseContent(token, value);
    } else if (key == "busy-polls") {
        setup.busyPolls = static_cast<uint32_t>(Number(token, value, 1000000));
    } else if (key == "instance") {
        setup.instanceBase = static_cast<uint32_t>(Number(token, value, 0xFFFFFF00));
    } else if (key == "location") {
        if (!IsUsbLocation(value)) {
            Fail(token,
                 "location must be <bus>-<port>[.<port>...], not '" + std::string(value) + "'");
        }
        setup.location = std::string(value);
    } else {
        Fail(token, "unknown controller key '" + std::string(key) + "'");
    }
}

ControllerSpec ParseController(const Statement& statement, size_t position) {
    if (statement.words.empty()) {
        Fail(statement.keyword, "controller needs an appearance such as usb-stor");
    }
    ControllerSpec setup;
    setup.line = statement.keyword.line;
    const Token& first = statement.words.front();
    std::string_view names = first.text;
    while (!names.empty()) {
        size_t plus = names.find('+');
        Appearance appearance = ParseAppearance(first, names.substr(0, plus));
        if (setup.AppearsAs(appearance)) {
            Fail(first, "appearance named twice");
        }
        setup.appearances.push_back(appearance);
        names = plus == std::string_view::npos ? std::string_view() : names.substr(plus + 1);
    }
    if (setup.appearances.empty()) {
        Fail(first, "controller needs an appearance such as usb-stor");
    }
    for (size_t i = 1; i < statement.words.size(); ++i) {
        ApplyControllerKey(statement.words[i], setup);
    }
    if (setup.efuseThroughRegisters && setup.codeSize != 0x10000) {
        // Status byte 7 says both the code size and the EFUSE path; 0x84 means 64 KiB.
        Fail(first, "efuse-path=registers needs flash=64K");
    }
    if (setup.instanceBase == 0) {
        setup.instanceBase = 0x1000 * static_cast<uint32_t>(position + 1);
    }
    const bool onUsb = std::ranges::any_of(
        setup.appearances, [](Appearance appearance) { return appearance != Appearance::Pcie; });
    if (setup.location.empty() && onUsb) {
        // Each on a port of its own on the first bus, in file order.
        setup.location = "1-" + std::to_string(position + 1);
    }
    if (!onUsb && !setup.location.empty()) {
        Fail(first, "a location is a USB port path; this controller is on PCIe only");
    }
    return setup;
}

// A null result means "*", not a failure: an unknown name throws. Callers must therefore test for
// null before they look at the traits of the entry.
const EntryPoint* ParseEntryName(const Statement& statement) {
    if (statement.words.empty()) {
        Fail(statement.keyword, "expected an entry point name or *");
    }
    const Token& name = statement.words.front();
    if (name.text == kEveryEntry) {
        return nullptr;
    }
    const EntryPoint* entry = FindEntryPoint(name.text);
    if (entry == nullptr) {
        Fail(name, "unknown entry point '" + std::string(name.text) + "'");
    }
    return entry;
}

FaultSpec ParseFault(const Statement& statement) {
    // Must come first, because it also rejects a statement without words, and front() below needs
    // one.
    const EntryPoint* entry = ParseEntryName(statement);
    FaultSpec fault;
    fault.entry = std::string(statement.words.front().text);
    fault.line = statement.keyword.line;
    for (size_t i = 1; i < statement.words.size(); ++i) {
        const Token& token = statement.words[i];
        KeyValue kv = SplitKeyValue(token.text);
        if (kv.key == "always" && !kv.value) {
            fault.when = FaultSpec::When::Always;
        } else if (kv.key == "corrupt" && !kv.value) {
            // With "*" there is no single entry to judge, so the word is accepted. A named entry
            // must return or store data, or the fault could have no effect.
            if (entry != nullptr && !entry->returnsData && !entry->writesData) {
                Fail(token, fault.entry + " hands back and stores no data to corrupt");
            }
            fault.effect = FaultSpec::Effect::Corrupt;
        } else if (kv.key == "lose" && !kv.value) {
            fault.effect = FaultSpec::Effect::Lose;
        } else if (!kv.value || kv.index) {
            // The flags are handled above, so whatever is left must be a plain key=value.
            Fail(token, "unknown fault word '" + std::string(token.text) + "'");
        } else if (kv.key == "call" || kv.key == "from") {
            // "call=3" strikes the third call only, "from=3" the third and those after it. Both
            // share one field, so the last of the timing words decides.
            fault.when = kv.key == "call" ? FaultSpec::When::OnCall : FaultSpec::When::FromCall;
            fault.call = Number(token, *kv.value, UINT32_MAX);
            if (fault.call == 0) {
                Fail(token, "calls are counted from 1");
            }
        } else if (kv.key == "address") {
            if (entry != nullptr && !entry->flashAddress) {
                Fail(token, fault.entry + " has no flash address");
            }
            fault.address = static_cast<uint32_t>(Number(token, *kv.value, 0xFFFF));
        } else if (kv.key == "result") {
            // Sets the number but not the effect, which stays at Result unless "corrupt" or "lose"
            // is also given.
            fault.result = static_cast<uint32_t>(Number(token, *kv.value, UINT32_MAX));
        } else {
            Fail(token, "unknown fault key '" + std::string(kv.key) + "'");
        }
    }
    return fault;
}

LatencySpec ParseLatency(const Statement& statement) {
    // The returned entry is not needed; the call is made for its checks, which reject an unknown
    // name and guarantee that front() exists.
    ParseEntryName(statement);
    LatencySpec latency{std::string(statement.words.front().text), 0};
    if (statement.words.size() != 2) {
        Fail(statement.keyword, "latency takes an entry point and ms=N");
    }
    const Token& token = statement.words[1];
    KeyValue kv = SplitKeyValue(token.text);
    if (kv.key != "ms" || !kv.value) {
        Fail(token, "expected ms=N");
    }
    latency.milliseconds = static_cast<uint32_t>(Number(token, *kv.value, 60000));
    return latency;
}

}  // namespace

bool IsUsbLocation(std::string_view text) {
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return false;
    }
    auto digits = [](std::string_view part) {
        return !part.empty() && part.size() <= 3 &&
               std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(text.substr(0, dash))) {
        return false;
    }
    std::string_view ports = text.substr(dash + 1);
    for (;;) {
        const size_t dot = ports.find('.');
        if (!digits(ports.substr(0, dot))) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        ports = ports.substr(dot + 1);
    }
}

bool ControllerSpec::AppearsAs(Appearance appearance) const {
    return std::find(appearances.begin(), appearances.end(), appearance) != appearances.end();
}

// The added 1 keeps the base itself unused. With base 0x1000 the values run from 0x1001 for
// UsbStor to 0x1004 for Pcie, so the order of the enum is part of the numbering.
uint32_t ControllerSpec::Instance(Appearance appearance) const {
    return instanceBase + 1 + static_cast<uint32_t>(appearance);
}

bool FaultSpec::DueAt(uint64_t count) const {
    switch (when) {
        case When::Always:
            return true;
        case When::OnCall:
            return count == call;
        case When::FromCall:
            return count >= call;
    }
    return false;
}

// Matching entries add up instead of overriding each other: "*" with 5 ms and the named entry with
// 10 ms give 15. Without a match the result is 0.
uint32_t Scenario::LatencyOf(std::string_view entry) const {
    uint32_t total = 0;
    for (const LatencySpec& latency : latencies) {
        if (latency.entry == entry || latency.entry == kEveryEntry) {
            total += latency.milliseconds;
        }
    }
    return total;
}

std::optional<uint64_t> ParseNumber(std::string_view text) {
    uint64_t scale = 1;
    int base = 10;
    // The suffix comes off first, so it also works with hex: "0x10K" is 16 * 1,024 = 16,384. A
    // lone "K" is left as it is and fails as a number.
    if (text.size() > 1 && (text.back() == 'K' || text.back() == 'k')) {
        scale = 1024;
        text.remove_suffix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "12x", a sign or a bare "0x" is refused. The division
    // tests for overflow before the multiplication below could wrap.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value > UINT64_MAX / scale) {
        return std::nullopt;
    }
    return value * scale;
}

ScenarioParse ParseScenario(std::string_view text, std::string_view fileName) {
    ScenarioParse parse;
    try {
        for (const Statement& statement : SplitStatements(text)) {
            std::string_view keyword = statement.keyword.text;
            if (keyword == "controller") {
                // The size is read before the new controller is added, so the first one gets
                // position 0.
                parse.scenario.controllers.push_back(
                    ParseController(statement, parse.scenario.controllers.size()));
            } else if (keyword == "fault") {
                parse.scenario.faults.push_back(ParseFault(statement));
            } else if (keyword == "latency") {
                parse.scenario.latencies.push_back(ParseLatency(statement));
            } else {
                Fail(statement.keyword, "unknown statement '" + std::string(keyword) +
                                            "' (controller, fault or latency)");
            }
        }
    } catch (const ParseError& error) {
        // Drops the statements already parsed, so an error comes with an empty scenario. Text
        // without any statement also gives an empty scenario, but no error.
        parse.scenario = {};
        parse.error =
            std::string(fileName) + ":" + std::to_string(error.line) + ": " + error.message;
    }
    return parse;
}

}  // namespace trelvik::sim
