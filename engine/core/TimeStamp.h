#pragma once
// The time stamps in file names (run logs, crash reports, damaged files kept aside). Here
// rather than in the log so that the store's reader builds without it.
#include <algorithm>
#include <cstdint>
#include <ctime>

namespace exposure {

// "YYYYMMDD-HHMMSS" for the seconds since 1970 into `out`, NUL-terminated. In UTC it is only
// arithmetic, so a signal handler may call it; `localTime` gives the time of the machine's time
// zone instead (not for a signal handler: the zone is looked up).
inline void FormatTimeStamp(int64_t unixSeconds, char (&out)[16], bool localTime = false) {
    if (localTime) {
        // The local clock reads the UTC one moved by the zone's offset at that moment.
        const std::time_t t = static_cast<std::time_t>(unixSeconds);
        std::tm tm{};
        if (localtime_r(&t, &tm)) unixSeconds += tm.tm_gmtoff;
    }
    // Days to a civil date (proleptic Gregorian), after Howard Hinnant's days_from_civil inverse.
    int64_t days = unixSeconds / 86400;
    int64_t rest = unixSeconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    auto put = [&](int at, int64_t value, int digits) {
        for (int d = digits - 1; d >= 0; --d) {
            out[at + d] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(0, std::clamp<int64_t>(year, 0, 9999), 4);
    put(4, month, 2);
    put(6, day, 2);
    out[8] = '-';
    put(9, rest / 3600, 2);
    put(11, rest / 60 % 60, 2);
    put(13, rest % 60, 2);
    out[15] = '\0';
}

}  // namespace exposure
