#include "measure/measure.h"

#include <ctime>

namespace measure {

namespace {

struct State {
    bool on = false;
    Account current = Account::kOther;
    std::int64_t since = 0; // when the current account began its stretch, in nanoseconds
    std::int64_t totals[kAccounts] = {};
};

State& Accounts() {
    static State state;
    return state;
}

// The coarse clock, read without asking the hypervisor: a benchmark switches accounts tens of
// millions of times a run, and the precise clock's reads took several percent of it. Its ticks
// (a few milliseconds) fall at random points of the short stretches, so over a run of thousands of
// ticks each account's total stays a fair estimate; a single stretch's length is not.
std::int64_t Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * 1000000000ll + now.tv_nsec;
}

// Closes the current account's stretch and opens the next one's.
void SwitchTo(Account next) {
    State& state = Accounts();
    const std::int64_t now = Now();
    state.totals[static_cast<int>(state.current)] += now - state.since;
    state.since = now;
    state.current = next;
}

} // namespace

void Enable(bool on) {
    State& state = Accounts();
    state = State{};
    state.on = on;
    state.since = Now();
}

bool Enabled() {
    return Accounts().on;
}

double Seconds(Account account) {
    const State& state = Accounts();
    std::int64_t total = state.totals[static_cast<int>(account)];
    if (state.on && state.current == account)
        total += Now() - state.since;
    return total / 1e9;
}

void Charge::Enter(Account account) {
    outer_ = Accounts().current;
    entered_ = true;
    SwitchTo(account);
}

void Charge::Leave() {
    if (Accounts().on)
        SwitchTo(outer_);
}

} // namespace measure
