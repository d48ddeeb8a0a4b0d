// The compliance-only mode must collect every group once, and only after the inspection that fills
// the summary it reads: a group collected early would read an empty summary and pass a failing
// document.
#include <gtest/gtest.h>

#include "vantle/validation/driver.hpp"

namespace {

using vantle::InspectionStage;
using vantle::stage_position;

TEST(ComplianceSchedule, EveryGroupOnceAfterItsStage) {
    for (vantle::ValidationProfile profile : vantle::kAllProfiles) {
        const auto schedule = vantle::compliance_schedule(profile);
        ASSERT_FALSE(schedule.empty());
        for (const auto& g : schedule) {
            if (g.preflight) {
                EXPECT_EQ(g.stage_step, stage_position(InspectionStage::DocumentFeatures)) << g.name;
                EXPECT_FALSE(g.collected_after_step) << g.name;
                continue;
            }
            ASSERT_TRUE(g.collected_after_step) << g.name << " is never collected";
            EXPECT_GE(*g.collected_after_step, g.stage_step) << g.name;
        }
    }
}

// Annotations are inspected after actions and forms: their rows wait for their own stage, whatever
// the enum numbers say.
TEST(ComplianceSchedule, StagesComparedByRunOrder) {
    EXPECT_LT(static_cast<int>(InspectionStage::Annotations), static_cast<int>(InspectionStage::Actions));
    EXPECT_GT(stage_position(InspectionStage::Annotations), stage_position(InspectionStage::Forms));
    EXPECT_GT(stage_position(InspectionStage::Forms), stage_position(InspectionStage::Actions));
    for (vantle::ValidationProfile profile : vantle::kAllProfiles) {
        for (const auto& g : vantle::compliance_schedule(profile)) {
            if (std::string_view(g.name) != "annotations") continue;
            ASSERT_TRUE(g.collected_after_step);
            EXPECT_GE(*g.collected_after_step, stage_position(InspectionStage::Annotations));
        }
    }
}

}  // namespace
