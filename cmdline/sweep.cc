// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/sweep.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "cmdline/options.h"
#include "cmdline/run.h"

namespace cmdline {
namespace {

// Beyond this a count is only "more than".
constexpr unsigned __int128 kHugeRows = 1000000000000000000u;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string OptionName(const InputOption& in) { return LongName(in.option); }

// One row's work: its texts, and the rows the program fills from them.
struct RowWork {
  std::vector<std::size_t> index;  // of each input's value
  std::vector<std::string> texts;
  std::vector<const std::string*> pointers;
  std::size_t frequency_index = 0;  // the frequency's value, for a band plan
  Row row, lossless;

  explicit RowWork(const std::vector<ValueList>& lists)
      : index(lists.size(), 0), texts(lists.size()), pointers(lists.size()) {
    for (std::size_t i = 0; i < lists.size(); ++i) {
      texts[i] = lists[i].Text(0);
      pointers[i] = &texts[i];
    }
  }
};

// The texts of row `r` of the sweep: its index in every input read from
// the row's number, the last input of the order fastest. Only the texts
// that change are formed again.
void SetTexts(unsigned long long r, std::span<const std::size_t> order, const std::vector<ValueList>& lists,
              std::size_t frequency, RowWork& work) {
  for (std::size_t k = order.size(); k-- > 0;) {
    const std::size_t i = order[k];
    const std::size_t n = lists[i].size();
    const std::size_t index = static_cast<std::size_t>(r % n);
    r /= n;
    if (index != work.index[i]) {
      work.index[i] = index;
      work.texts[i] = lists[i].Text(index);
    }
    if (i == frequency) work.frequency_index = index;
  }
}

// What a row needs from the program: its results and ratings, and with a
// band plan the loop without its added losses; on any thread.
void EvaluateRow(Program& program, const Ratings* ratings, const BandRows* bands, RowWork& work) {
  program.Evaluate(work.pointers, work.row);
  if (ratings) ratings->Fill(work.row);
  if (bands && bands->ratings_without_losses) {
    program.EvaluateWithoutAddedLosses(work.pointers, work.lossless);
    if (ratings) ratings->Fill(work.lossless);
  }
}

// The rows' own order: the band summary, the writer and the count;
// `code` becomes kExitFault at the first row with a fault, so that it
// holds the rows' code also when a write fails.
void EmitRow(RowWork& work, Writer* writer, const BandRows* bands, long long* rows_written, int& code) {
  Row& row = work.row;
  if (row.outcome == Outcome::kFault) code = kExitFault;
  if (bands) {
    const std::size_t k = work.frequency_index;
    const Row& ratings_row = bands->ratings_without_losses ? work.lossless : row;
    bands->summary->Add(BandPlan::BandOf(k), BandPlan::EdgeOf(k), row, ratings_row);
    if (writer) {
      const std::string band(bands->summary->BandName(BandPlan::BandOf(k)));
      const std::string edge(EdgeName(BandPlan::EdgeOf(k)));
      row.inputs.insert(row.inputs.begin(), {Cell{true, band, band}, Cell{true, edge, edge}});
    }
  }
  if (writer) writer->WriteRow(row);
  if (rows_written) ++*rows_written;
}

unsigned long long RowCount(const std::vector<ValueList>& lists) {
  unsigned long long rows = 1;
  for (const ValueList& list : lists) rows *= list.size();
  return rows;
}

// The rows one after another on this thread.
void SweepRows(Program& program, const std::vector<ValueList>& lists, Writer* writer, const Ratings* ratings,
               const BandRows* bands, long long* rows_written, int& code) {
  const auto order = program.Order();
  const std::size_t frequency = program.Standard().frequency_input;
  const unsigned long long rows = RowCount(lists);
  RowWork work(lists);
  for (unsigned long long r = 0; r < rows; ++r) {
    SetTexts(r, order, lists, frequency, work);
    EvaluateRow(program, ratings, bands, work);
    EmitRow(work, writer, bands, rows_written, code);
  }
}

// The rows on several threads. The rows are cut into chunks of
// consecutive rows (a program that keeps the loop's set-up while the
// geometry stays the same keeps it within a chunk); the workers take the
// chunks in order, each into a slot of a ring, and this thread writes the
// slots in order. A worker waits while its slot still holds a chunk not
// yet written, so at most the ring's rows are in flight.
class ParallelSweep {
 public:
  ParallelSweep(const std::vector<std::unique_ptr<Program>>& workers, const std::vector<ValueList>& lists,
                std::span<const std::size_t> order, std::size_t frequency, const Ratings* ratings,
                const BandRows* bands)
      : lists_(lists), order_(order), frequency_(frequency), ratings_(ratings), bands_(bands) {
    const unsigned long long jobs = workers.size();
    rows_ = RowCount(lists);
    // Enough chunks for the threads to share the rows evenly, no chunk so
    // long that the output waits for it, and the ring's rows bounded.
    const std::size_t slots = static_cast<std::size_t>(2 * jobs);
    chunk_ = std::max<unsigned long long>(1, std::min<unsigned long long>({kMaxChunk, rows_ / (8 * jobs),
                                                                           kMaxRowsInFlight / slots}));
    chunks_ = (rows_ + chunk_ - 1) / chunk_;
    slot_count_ = slots;
    slots_ = std::make_unique<Slot[]>(slots);
    for (std::size_t k = 0; k < slots; ++k) slots_[k].rows.reserve(static_cast<std::size_t>(chunk_));
    try {
      for (const std::unique_ptr<Program>& worker : workers) {
        threads_.emplace_back([this, &worker] { Work(*worker); });
      }
    } catch (...) {
      Stop();
      throw;
    }
  }

  ~ParallelSweep() { Stop(); }

  // Writes every row in order; rethrows what a worker met, or what the
  // writer throws, once the workers have stopped.
  void Write(Writer* writer, long long* rows_written, int& code) {
    try {
      for (unsigned long long c = 0; c < chunks_; ++c) {
        Slot& slot = slots_[c % slot_count_];
        {
          std::unique_lock lock(mutex_);
          done_.wait(lock, [&] { return slot.chunk == c && slot.ready; });
        }
        for (std::size_t r = 0; r < slot.count; ++r) EmitRow(slot.rows[r], writer, bands_, rows_written, code);
        if (slot.error) std::rethrow_exception(slot.error);
        {
          std::lock_guard lock(mutex_);
          slot.ready = false;
          written_ = c + 1;
        }
        // Only the worker of the slot's next chunk can be waiting for it.
        slot.free.notify_all();
      }
    } catch (...) {
      Stop();
      throw;
    }
    Stop();
  }

 private:
  static constexpr unsigned long long kMaxChunk = 64;
  static constexpr unsigned long long kMaxRowsInFlight = 8192;

  struct Slot {
    std::vector<RowWork> rows;
    std::size_t count = 0;
    unsigned long long chunk = static_cast<unsigned long long>(-1);
    bool ready = false;
    std::exception_ptr error;
    std::condition_variable free;  // the writer has written the chunk it held
  };

  void Work(Program& program) {
    for (;;) {
      unsigned long long c = 0;
      {
        std::unique_lock lock(mutex_);
        if (stopping_ || next_ >= chunks_) return;
        c = next_++;
        slots_[c % slot_count_].free.wait(lock, [&] { return stopping_ || c < written_ + slot_count_; });
        if (stopping_) return;
      }
      // The slot is this worker's alone until it is marked ready.
      Slot& slot = slots_[c % slot_count_];
      const unsigned long long first = c * chunk_;
      slot.count = static_cast<std::size_t>(std::min(chunk_, rows_ - first));
      slot.error = nullptr;
      std::size_t r = 0;
      try {
        while (slot.rows.size() < slot.count) slot.rows.emplace_back(lists_);
        for (; r < slot.count; ++r) {
          SetTexts(first + r, order_, lists_, frequency_, slot.rows[r]);
          EvaluateRow(program, ratings_, bands_, slot.rows[r]);
        }
      } catch (...) {
        // The rows before it are written, then the failure goes up.
        slot.count = r;
        slot.error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex_);
        slot.chunk = c;
        slot.ready = true;
      }
      done_.notify_one();  // the writer is the only one waiting on it
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    for (std::size_t k = 0; k < slot_count_; ++k) slots_[k].free.notify_all();
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

  const std::vector<ValueList>& lists_;
  std::span<const std::size_t> order_;
  std::size_t frequency_;
  const Ratings* ratings_;
  const BandRows* bands_;
  unsigned long long rows_ = 0, chunk_ = 1, chunks_ = 0;
  std::size_t slot_count_ = 0;
  std::unique_ptr<Slot[]> slots_;
  std::mutex mutex_;
  std::condition_variable done_;
  unsigned long long next_ = 0, written_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

// Every value of every input, checked as the dialogue would take it.
ExpandedInputs ExpandInputs(const Program& program, const std::vector<std::string>& arguments,
                            const BandPlan* bands, long long max_rows) {
  const std::size_t frequency = program.Standard().frequency_input;
  const auto inputs = program.Inputs();
  auto refuse = [](std::string why) { return ExpandedInputs{{}, std::move(why)}; };
  std::vector<ValueList> lists;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string reason;
    std::optional<ValueList> list;
    if (bands && i == frequency) {
      list = bands->Frequencies();
    } else if (inputs[i].words) {
      list.emplace();
      std::size_t pos = 0;
      for (;;) {
        const std::size_t comma = argument.find(',', pos);
        std::string word = argument.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const std::string given = word;
        if (std::optional<std::string> why = program.Check(i, word)) {
          return refuse(OptionName(inputs[i]) + " " + Quoted(given) + ": " + *why);
        }
        list->AddText(std::move(word));
        if (comma == std::string::npos) break;
        pos = comma + 1;
      }
    } else {
      list = ExpandValues(argument, inputs[i].option.unit, 1000000000000000000LL, &reason);
      if (!list) return refuse(OptionName(inputs[i]) + " " + Quoted(argument) + ": " + reason);
    }
    // A band plan's summary is the capacitor of one loop.
    if (bands && i != frequency && list->size() != 1) {
      return refuse(OptionName(inputs[i]) + " " + Quoted(argument) + ": a band plan is for one loop; give one value");
    }
    lists.push_back(std::move(*list));
  }
  // The count first, so that a huge sweep is refused before any value of it
  // is looked at.
  unsigned __int128 rows = 1;
  for (const ValueList& list : lists) {
    rows *= list.size();
    if (rows > kHugeRows) break;
  }
  if (rows > static_cast<unsigned __int128>(max_rows)) {
    const std::string count = rows > kHugeRows ? "more than 10^18"
                                               : std::to_string(static_cast<unsigned long long>(rows));
    return refuse(count + " rows asked for; at most " + std::to_string(max_rows));
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].words) continue;
    for (std::size_t k = 0; k < lists[i].size(); ++k) {
      std::string text = lists[i].Text(k);
      const std::string given = text;
      // The bound on the value as typed, then the program's own entry.
      std::optional<std::string> why;
      if (std::string refusal = BoundRefusal(inputs[i].option.bound, text); !refusal.empty()) why = refusal;
      else why = program.Check(i, text);
      if (why) {
        const bool band = bands && i == frequency;
        std::string where = band ? "--bands" : OptionName(inputs[i]) + " " + Quoted(arguments[i]);
        if (given != arguments[i]) where += ": value " + Quoted(given);
        return refuse(where + ": " + *why);
      }
    }
  }
  return {std::move(lists), {}};
}

int Sweep(Program& program, const std::vector<ValueList>& lists, Writer* writer, const Layout& layout,
          const Ratings* ratings, const BandRows* bands, long long* rows_written, int jobs) {
  int code = kExitOk;
  // More threads than rows would wait for nothing.
  const unsigned long long threads = std::min<unsigned long long>(static_cast<unsigned long long>(std::max(jobs, 1)),
                                                                  RowCount(lists));
  std::vector<std::unique_ptr<Program>> workers;
  for (unsigned long long j = 0; threads > 1 && j < threads; ++j) {
    std::unique_ptr<Program> worker = program.Worker();
    if (!worker) {
      workers.clear();
      break;
    }
    workers.push_back(std::move(worker));
  }
  try {
    if (writer) writer->Begin(layout);
    if (workers.empty()) {
      SweepRows(program, lists, writer, ratings, bands, rows_written, code);
    } else {
      ParallelSweep sweep(workers, lists, program.Order(), program.Standard().frequency_input, ratings, bands);
      sweep.Write(writer, rows_written, code);
    }
    if (writer) writer->End();
  } catch (const OutputFailed& failure) {
    if (failure.error != EPIPE) throw;
  }
  return code;
}

}  // namespace cmdline
