// The bottleneck bank's per-cell step over vectors of cells, for each instruction set the bank
// can pick at run time. Every lane computes exactly the scalar step, so each set gives the same
// bank. The module's thread only.
#ifndef RTP_RTCP_BOTTLENECK_CELLS_H_
#define RTP_RTCP_BOTTLENECK_CELLS_H_

#include <vector>

namespace webrtc {
namespace bottleneck_cells {

constexpr float kLearningRate = 0.1f;
constexpr float kPeakDecay = 0.95f;
constexpr float kQueueLimitMs = 500;
constexpr float kMaxVariance = 1e8f;

// The bank's five floats per cell; cell i models a link of i kbit/s.
struct Cells {
  float *queue;    // bits
  float *peak;     // bits
  float *mean;     // residual, ms
  float *variance; // of the residual
  float *ratio;    // queue was not empty
  int count;
};

// What every cell's step shares for one packet.
struct PacketStep {
  float x;     // expected spacing, ms
  float bits;  // the packet
  float delay; // rounded queueing delay, ms
  float learn; // 0 for a packet held back from learning
};

// The cell with a positive mean and the smallest variance below the limit; the lowest index
// among equals. Offer only cells with a positive mean.
struct BestCell {
  float variance;
  int index;
};
void Offer(BestCell *best, int cell, float cell_variance);

// Steps the top cells down to `lowest` (a multiple of the step's width of them) and, when the step
// learns, offers those from cell 2 up. `carry` comes in as the top cell's queue and leaves as the
// queue the cell below `lowest` may take over: cells whose mean is not positive take the queue of
// the next higher cell before their step.
using StepFunction = void (*)(const Cells &cells, int lowest, const PacketStep &step, float *carry,
                              BestCell *best);
struct VectorStep {
  int width; // 1: none, every cell on its own
  StepFunction step;
};
// The steps this processor runs, widest first; the last is {1, nullptr}.
std::vector<VectorStep> VectorSteps();

// One packet's step of cells count - 1 down to 1, as many as it can with `vector`; the cells from 2
// up are offered to `best`. A step that does not learn leaves every mean and variance as it was
// (what a zero learning rate computes) and offers nothing.
void StepAll(const Cells &cells, const VectorStep &vector, const PacketStep &step, BestCell *best);

} // namespace bottleneck_cells
} // namespace webrtc

#endif // RTP_RTCP_BOTTLENECK_CELLS_H_
