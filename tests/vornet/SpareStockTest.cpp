// The control's stock of spares under traffic that comes in spells: what
// it keeps follows what the traffic of the last periods took, so that what
// a pause gave back is there when the motion goes on, also when a draw
// began just before a period ended; what a pause longer than that gave
// back, or what was given back after the stock was cleared, goes back in
// its turn. Each case is a script of periods, each a list of moves: a
// positive move gives back that many of what the takers hold, a negative
// one takes that many, making what the stock cannot give.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "vornet/src/vornet_spare_stock.h"

namespace {

using Vornet_Private::SpareNeed;
using Vornet_Private::SpareStock;

struct Item {
    Item* nextSpare = nullptr;
};

int discarded = 0;

void discardItem(Item* item)
{
    ++discarded;
    delete item;
}

struct StockCase {
    const char* name;
    std::vector<std::vector<int>> periods;
    // Before this period the stock is cleared, as when the last
    // connection went; -1 for never.
    int clearedBefore;
    // The items the last period had to make, and those kept at the end.
    int madeLast;
    int keptAtEnd;
};

void PrintTo(const StockCase& c, std::ostream* out)
{
    *out << c.name;
}

// What a taker holds, taken from the stock or made.
class Takers {
public:
    explicit Takers(SpareStock<Item>& stock) : m_stock(stock) {}
    ~Takers()
    {
        for (Item* item : m_held) delete item;
    }

    // The items made.
    int move(int by)
    {
        int made = 0;
        for (; by < 0; ++by) {
            Item* item = m_stock.take();
            if (!item) {
                item = new Item;
                ++made;
            }
            m_held.push_back(item);
        }
        for (; by > 0 && !m_held.empty(); --by) {
            m_stock.give(m_held.back());
            m_held.pop_back();
        }
        return made;
    }

private:
    SpareStock<Item>& m_stock;
    std::vector<Item*> m_held;
};

std::vector<std::vector<int>> idle(int periods)
{
    return std::vector<std::vector<int>>(size_t(periods));
}

std::vector<std::vector<int>> script(std::initializer_list<std::vector<std::vector<int>>> parts)
{
    std::vector<std::vector<int>> whole;
    for (const auto& part : parts) whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

class SpareStockSpells : public ::testing::TestWithParam<StockCase> {};

TEST_P(SpareStockSpells, KeepsWhatTheLastPeriodsTook)
{
    const StockCase& c = GetParam();
    discarded = 0;
    int madeLast = 0;
    int made = 0;
    {
        SpareStock<Item> stock(discardItem);
        Takers takers(stock);
        for (size_t period = 0; period < c.periods.size(); ++period) {
            if (int(period) == c.clearedBefore) stock.clear();
            madeLast = 0;
            for (int by : c.periods[period]) madeLast += takers.move(by);
            made += madeLast;
            stock.endPeriod();
        }
        EXPECT_EQ(madeLast, c.madeLast);
        EXPECT_EQ(stock.count(), c.keptAtEnd);
    }
    EXPECT_LE(discarded, made) << "the stock discarded what it never held";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SpareStockSpells,
    ::testing::Values(
        // Moving, then standing still for periods on end, then moving again.
        StockCase{"pauseOfTwoPeriods", script({{{-100}, {100}}, idle(2), {{-100}}}), -1, 0, 0},
        StockCase{"pauseNearlyAsLongAsTheWindow", script({{{-100}, {100}}, idle(SpareNeed::kWindow - 3), {{-100}}}), -1,
                  0, 0},
        // Each period takes some and gives back as much again: the stock
        // keeps a round's worth, however long the traffic goes on.
        StockCase{"steadyReuse",
                  script({{{-40, 10}}, {{-10, 40}}, {{-30, 30, -30, 30}}, {{-40, 40}}, idle(0), {{-40, 40}}}), -1, 0,
                  40},
        // A draw of 100 split by a period's end, 60 and 40, with nothing
        // given between: both halves count as one need.
        StockCase{"drawAcrossAPeriodsEnd", script({{{-60}, {-40}, {100}}, idle(2), {{-100}}}), -1, 0, 0},
        StockCase{"drawAcrossPeriodsOfReuse", script({{{-20, 5, -5}, {-30, 10, -10}, {-50}, {100}}, idle(1), {{-100}}}),
                  -1, 0, 0},
        // The motion takes more once than before: the new peak is kept.
        StockCase{"growingNeed", script({{{-50}, {50}, {-80}, {80}}, idle(3), {{-80}}}), -1, 0, 0},
        // A pause longer than the window: what it gave back goes, halving
        // from one period to the next once the window passed over it.
        StockCase{"pauseLongerThanTheWindow", script({{{-100}, {100}}, idle(SpareNeed::kWindow + 7)}), -1, 0, 0},
        StockCase{"pauseJustLongerThanTheWindow", script({{{-100}, {100}}, idle(SpareNeed::kWindow - 1)}), -1, 0, 50},
        // Fewer takers than before: what the window no longer saw taken
        // goes, what the rest take stays.
        StockCase{"fewerTakers", script({{{-100}}, {{60}}, idle(SpareNeed::kWindow + 7), {{-40, 40}}, {{-40, 40}}}), -1,
                  0, 40},
        // The last connection went and its items come back after the stock
        // was cleared: the need of the traffic before is forgotten.
        StockCase{"givenBackAfterClearing", script({{{-100}, {100}}}), 1, 0, 0},
        StockCase{"takenAgainAfterClearing", script({{{-100}, {100}}, idle(1), {{-100}}}), 3, 100, 0}),
    [](const ::testing::TestParamInfo<StockCase>& info) { return std::string(info.param.name); });

}  // namespace
