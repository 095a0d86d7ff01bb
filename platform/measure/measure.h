// Time accounts for benchmarks: the time of a run split between host calls, pictures, disk and the
// rest (the add-in's own work on the page texts). Off until a benchmark turns it on; then each
// Charge puts the time of its scope on its account, pausing the account of the scope around it,
// so that every moment is charged once (the disk write of a picture goes to disk, not pictures).
// The clock is a coarse one (measure.cpp): the totals of a run are fair, one short scope's are not.
//
//   measure::Charge charge(measure::Account::kDisk);
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)

namespace measure {

enum class Account { kOther, kHost, kPictures, kDisk };
constexpr int kAccounts = 4;

// Starts (or stops) keeping time; starting clears the accounts, and the time from then on that no
// Charge covers goes to kOther.
void Enable(bool on);
bool Enabled();
// The seconds charged to the account so far (the current scope's time included).
double Seconds(Account account);

class Charge {
public:
    explicit Charge(Account account) {
        if (Enabled())
            Enter(account);
    }
    ~Charge() {
        if (entered_)
            Leave();
    }
    Charge(const Charge&) = delete;
    Charge& operator=(const Charge&) = delete;

private:
    void Enter(Account account);
    void Leave();
    bool entered_ = false;
    Account outer_ = Account::kOther;
};

} // namespace measure

#pragma GCC visibility pop
