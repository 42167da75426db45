// The line's cost per unit: stations at once, each on its own connection, reserve a serial and
// upload the unit's two records (started, passed), as -P does around the controller's write.
// Prints the per-unit time's median, 99th percentile and maximum per engine, and checks that no
// serial was handed out twice.
// Usage: line_reservation_bench <servers folder> [stations] [units per station]
// (tests/line/line-servers.sh start <folder> starts the servers.)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "line/LineDatabase.h"
#include "platform/Text.h"

namespace {

using trelvik::LineDatabase;
using Clock = std::chrono::steady_clock;

struct Engine {
    const char* name;
    const char* driver;
    const char* prefix;
    const char* adminDatabase;
};

std::string ConnectionString(const Engine& engine, const std::map<std::string, std::string>& env,
                             const std::string& database) {
    std::string text = std::string("Driver={") + engine.driver +
                       "};Server=127.0.0.1;Port=" + env.at(std::string(engine.prefix) + "_PORT") +
                       ";Uid=trelvik";
    return database.empty() ? text : text + ";Database=" + database;
}

std::vector<double> Sorted(const std::vector<std::vector<double>>& perStation) {
    std::vector<double> all;
    for (const auto& station : perStation) {
        all.insert(all.end(), station.begin(), station.end());
    }
    std::sort(all.begin(), all.end());
    return all;
}

double Percentile(const std::vector<double>& sorted, size_t percent) {
    return sorted.empty() ? 0.0
                          : sorted[std::min(sorted.size() - 1, sorted.size() * percent / 100)];
}

int Run(const Engine& engine, const std::map<std::string, std::string>& env, int stations,
        int units) {
    const std::string password = env.at(std::string(engine.prefix) + "_PASSWORD");
    trelvik::LineCredentials admin{
        ConnectionString(engine, env, engine.adminDatabase) + ";Pwd=" + password,
        {password},
        L"bench"};
    std::wstring problem;
    std::unique_ptr<LineDatabase> server = LineDatabase::Open(admin, &problem);
    if (!server) {
        std::fprintf(stderr, "%s: %s\n", engine.name,
                     trelvik::platform::WideToNative(problem).c_str());
        return 1;
    }
    const std::string database = "line_bench";
    server->Connection().Execute("DROP DATABASE IF EXISTS " + database);
    server->Connection().Execute("CREATE DATABASE " + database);
    const trelvik::LineCredentials line{
        ConnectionString(engine, env, database) + ";Pwd=" + password, {password}, L"bench"};
    std::unique_ptr<LineDatabase> owner = LineDatabase::Open(line, &problem);
    if (!owner ||
        owner->Initialise(trelvik::SerialScheme(trelvik::SerialCounter{L"B", 8, 1, 1, {}}))
                .outcome == LineDatabase::InitOutcome::Failed) {
        std::fprintf(stderr, "%s: the line could not be made\n", engine.name);
        return 1;
    }
    std::vector<std::vector<double>> times(stations);
    std::vector<std::vector<double>> reservations(stations);
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s) {
        threads.emplace_back([&, s] {
            std::wstring why;
            std::unique_ptr<LineDatabase> station = LineDatabase::Open(line, &why);
            if (!station) {
                return;
            }
            const std::wstring name = L"bench-" + std::to_wstring(s);
            for (int u = 0; u < units; ++u) {
                const auto start = Clock::now();
                const LineDatabase::ReserveAnswer answer =
                    station->ReserveSerial(L"B########", name);
                const auto reserved = Clock::now();
                trelvik::LineRecord record{trelvik::NewRecordId(), L"", L"B########", {}};
                record.record.operation = L"program";
                record.record.serial = answer.serial;
                record.record.station = name;
                record.record.outcome = L"started";
                station->Upload(record);
                record.recordId = trelvik::NewRecordId();
                record.record.outcome = L"passed";
                station->Upload(record);
                times[s].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                reservations[s].push_back(
                    std::chrono::duration<double, std::milli>(reserved - start).count());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<double> all = Sorted(times);
    const std::vector<double> reserve = Sorted(reservations);
    const trelvik::SqlResult distinct = owner->Connection().Execute(
        "SELECT COUNT(*), COUNT(DISTINCT serial) FROM trelvik_serial WHERE state = 'passed'");
    const std::string rows = distinct.ok ? distinct.rows[0][0].value_or("?") : "?";
    const std::string unique = distinct.ok ? distinct.rows[0][1].value_or("?") : "?";
    std::printf(
        "%s: %zu units by %d stations; reservation and records %.1f ms median, %.1f ms "
        "p99, %.1f ms max (the reservation alone %.1f ms median, %.1f ms p99); %s passed "
        "serials, %s distinct\n",
        engine.name, all.size(), stations, Percentile(all, 50), Percentile(all, 99),
        Percentile(all, 100), Percentile(reserve, 50), Percentile(reserve, 99), rows.c_str(),
        unique.c_str());
    owner.reset();
    server->Connection().Execute("DROP DATABASE " + database);
    return rows == unique && all.size() == static_cast<size_t>(stations * units) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <servers folder> [stations] [units per station]\n",
                     argv[0]);
        return 2;
    }
    std::map<std::string, std::string> env;
    std::ifstream file(std::string(argv[1]) + "/servers.env");
    for (std::string line; std::getline(file, line);) {
        if (const size_t equals = line.find('='); equals != std::string::npos) {
            env[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    if (env.empty()) {
        std::fprintf(stderr, "no servers.env in %s\n", argv[1]);
        return 2;
    }
    const int stations = argc > 2 ? std::stoi(argv[2]) : 8;
    const int units = argc > 3 ? std::stoi(argv[3]) : 250;
    int status = 0;
    for (const Engine& engine : {Engine{"PostgreSQL", "PostgreSQL Unicode", "PG", "postgres"},
                                 Engine{"MariaDB", "MariaDB Unicode", "MARIADB", ""}}) {
        status |= Run(engine, env, stations, units);
    }
    return status;
}
