#include "line/LineAttach.h"

#include "core/FileFolders.h"
#include "core/IniFile.h"
#include "line/LineDatabase.h"
#include "platform/Process.h"

namespace trelvik {

std::shared_ptr<LineStation> AttachLine(const CIniFile& configuration, ProductionLog& log,
                                        std::optional<LineSettingsRefusal>* refusal) {
    LineSettingsRead read = ReadLineSettings(configuration, platform::HostName());
    if (auto* refused = std::get_if<LineSettingsRefusal>(&read)) {
        if (refusal != nullptr) {
            *refusal = {refused->id, configuration.Path() + L": " + refused->detail};
        }
        return nullptr;
    }
    auto* settings = std::get_if<LineSettings>(&read);
    if (settings == nullptr) {
        return nullptr;
    }
    LineCredentials credentials = LineCredentialsFromHost(*settings);
    auto station =
        std::make_shared<LineStation>(std::move(*settings), std::move(credentials), log.Path());
    // The scheme the records' serials belong to, when the station has one.
    auto scheme = ReadSerialScheme(configuration, FolderOf(configuration.Path()));
    if (const auto* serials = std::get_if<SerialScheme>(&scheme)) {
        station->SetScheme(LineSchemeName(*serials));
    }
    log.SetMirror(std::make_shared<LineMirror>(station));
    return station;
}

SerialSource LineSerialSource(const std::shared_ptr<LineStation>& station,
                              const SerialScheme& scheme) {
    station->SetScheme(LineSchemeName(scheme));
    return SerialSource([station](const ProductionLog& log, const SerialScheme& serials,
                                  const ProductionRecord& started,
                                  const std::function<bool(const std::wstring&)>& stamp,
                                  Reservation& reservation, std::wstring* reason,
                                  const std::function<void(const Reservation&)>& whileLocked) {
        return station->Reserve(log, serials, started, stamp, reservation, reason, whileLocked);
    });
}

}  // namespace trelvik
