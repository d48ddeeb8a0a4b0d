// The compliance-only mode must collect every group once, and only after the inspection that fills
// the summary it reads: a group collected early would read an empty summary and pass a failing
// document. The schedule is computed from the stages the families declare; these tests hold it to
// the stage table, for every profile.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "vantle/validation/driver.hpp"
#include "vantle/validation/groups.hpp"

namespace {

using vantle::InspectionStage;
using vantle::kStageTable;
using vantle::Preflight;
using vantle::stage_position;

constexpr InspectionStage kAllStages[] = {
    InspectionStage::DocumentFeatures, InspectionStage::Content,     InspectionStage::IccBased,
    InspectionStage::XObjects,         InspectionStage::Graphics,    InspectionStage::Annotations,
    InspectionStage::Actions,          InspectionStage::Forms,       InspectionStage::AfterInteractiveFeatures,
    InspectionStage::StreamSafety,     InspectionStage::UnicodeNames, InspectionStage::Fonts,
};

// A stage missing from the table would have no position, and its groups no step to follow.
TEST(ComplianceSchedule, EveryStageHasOneStepOfTheTable) {
    ASSERT_EQ(std::size(kAllStages), std::size(kStageTable));
    std::set<std::size_t> positions;
    for (InspectionStage stage : kAllStages) {
        const std::size_t at = stage_position(stage);
        ASSERT_LT(at, std::size(kStageTable)) << static_cast<int>(stage);
        EXPECT_EQ(kStageTable[at].stage, stage);
        positions.insert(at);
    }
    EXPECT_EQ(positions.size(), std::size(kStageTable));
    // The marker runs nothing; the fonts step is the last.
    EXPECT_EQ(kStageTable[stage_position(InspectionStage::AfterInteractiveFeatures)].inspect, nullptr);
    EXPECT_EQ(stage_position(InspectionStage::Fonts), std::size(kStageTable) - 1);
}

// For every profile, every group of its order: a preflight group reads nothing an inspection fills
// (it names the first stage) and is never collected after a step; every other group is collected
// once, after the step of the stage its family declares or a later one.
TEST(ComplianceSchedule, NoGroupIsCollectedBeforeItsDeclaredStage) {
    for (vantle::ValidationProfile profile : vantle::kAllProfiles) {
        SCOPED_TRACE(std::string(vantle::short_code(profile)));
        const auto schedule = vantle::compliance_schedule(profile);
        ASSERT_FALSE(schedule.empty());
        std::size_t preflight = 0;
        for (const auto& g : schedule) {
            SCOPED_TRACE(std::string(g.name));
            const std::size_t declared = stage_position(g.declared.stage);
            ASSERT_LT(declared, std::size(kStageTable));
            if (g.declared.preflight == Preflight::Yes) {
                ++preflight;
                EXPECT_EQ(declared, 0u);
                EXPECT_FALSE(g.collected_after_step);
                continue;
            }
            ASSERT_TRUE(g.collected_after_step) << "never collected";
            EXPECT_GE(*g.collected_after_step, declared);
            EXPECT_LT(*g.collected_after_step, std::size(kStageTable));
        }
        EXPECT_GT(preflight, 0u);
        EXPECT_LT(preflight, schedule.size());
    }
}

}  // namespace
