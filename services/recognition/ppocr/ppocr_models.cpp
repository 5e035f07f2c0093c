/*
 * Runs text detection and line reading on ONNX Runtime sessions. Both turn an 8-bit BGR picture
 * into planar floats, lay a one-picture tensor over them and run the session by its first input's
 * and output's names; detection cuts the result into a mask, while reading hands the raw scores to
 * the dictionary's decoder. One recogniser session serves every reading thread, whereas each
 * detector has a session of its own. The detectors run on the environment held by PpocrModels,
 * which must outlive them.
 */
#include "services/recognition/ppocr/ppocr_models.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "services/recognition/ppocr/line_scaling.h"

namespace {

// The detector's map of text is cut at this chance.
constexpr float kTextChance = 0.03f;
// The recogniser reads lines of this height.
constexpr int kLineHeight = 48;

// Each run is of another size: the runtime's arena and memory patterns would keep the buffers
// of the largest picture so far. Threads waiting for work sleep rather than spin: the machine's
// cores are shared by every picture in flight.
Ort::SessionOptions SessionOptions(int threads) {
  Ort::SessionOptions options;
  // The count includes the thread that calls Run, so 1 means that the caller does all the work
  // itself.
  options.SetIntraOpNumThreads(threads);
  options.SetInterOpNumThreads(1);
  options.SetExecutionMode(ORT_SEQUENTIAL);
  options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
  options.DisableCpuMemArena();
  options.DisableMemPattern();
  options.AddConfigEntry("session.intra_op.allow_spinning", "0");
  return options;
}

std::string InputName(const Ort::Session& session) {
  Ort::AllocatorWithDefaultOptions allocator;
  // The runtime's copy of the name is freed when this statement ends, so the text is copied into
  // the returned string first.
  return session.GetInputNameAllocated(0, allocator).get();
}

std::string OutputName(const Ort::Session& session) {
  Ort::AllocatorWithDefaultOptions allocator;
  return session.GetOutputNameAllocated(0, allocator).get();
}

// The picture (BGR) as the models' planes, in its channels' order: (value / 255 - mean) / std.
std::vector<float> Planes(const cv::Mat& picture, const std::array<float, 3>& mean,
                          const std::array<float, 3>& deviation) {
  const std::size_t size = std::size_t(picture.rows) * picture.cols;
  std::vector<float> planes(3 * size);
  std::array<float, 3> scale, shift;
  for (int c = 0; c < 3; ++c) {
    // Division and mean are folded into one multiply and one add per value: with mean and
    // deviation 0.5, scale is 1/127.5 and shift -1, so 0 becomes -1 and 255 becomes 1.
    scale[c] = 1.0f / (255.0f * deviation[c]);
    shift[c] = -mean[c] / deviation[c];
  }
  std::size_t i = 0;
  for (int y = 0; y < picture.rows; ++y) {
    const cv::Vec3b* row = picture.ptr<cv::Vec3b>(y);
    for (int x = 0; x < picture.cols; ++x, ++i) {
      // Channels are stored one whole plane after another: in a picture of 4 pixels, channel 2 of
      // pixel 1 goes to 2 * 4 + 1 = 9.
      for (int c = 0; c < 3; ++c) planes[c * size + i] = row[x][c] * scale[c] + shift[c];
    }
  }
  return planes;
}

// The tensor borrows the vector's storage, so planes must stay alive and keep its size until Run
// has returned.
Ort::Value Tensor(std::vector<float>& planes, int height, int width) {
  static const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator,
                                                                   OrtMemTypeCPU);
  const std::array<int64_t, 4> shape{1, 3, height, width};
  return Ort::Value::CreateTensor<float>(memory, planes.data(), planes.size(), shape.data(),
                                         shape.size());
}

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return text.str();
}

}  // namespace

PpocrModels::Detector::Detector(const Ort::Env& env, const PpocrFiles& files, int threads)
    : m_session(env, files.detector.c_str(), SessionOptions(threads)),
      m_input(InputName(m_session)),
      m_output(OutputName(m_session)) {}

cv::Mat PpocrModels::Detector::TextMap(const cv::Mat& picture) {
  // Trained on PaddleOCR's own normalisation (blue, green, red).
  std::vector<float> planes = Planes(picture, {0.406f, 0.456f, 0.485f}, {0.225f, 0.224f, 0.229f});
  Ort::Value input = Tensor(planes, picture.rows, picture.cols);
  const char* inputName = m_input.c_str();
  const char* outputName = m_output.c_str();
  std::vector<Ort::Value> outputs =
      m_session.Run(Ort::RunOptions{nullptr}, &inputName, &input, 1, &outputName, 1);
  const std::vector<int64_t> shape = outputs[0].GetTensorTypeAndShapeInfo().GetShape();
  // The matrix below is laid over the output by the picture's rows and columns, so another size
  // would misplace the text or read past the buffer.
  if (shape.size() != 4 || shape[2] != picture.rows || shape[3] != picture.cols) {
    throw std::runtime_error("the detector's map is not of the picture's size");
  }
  const cv::Mat chances(picture.rows, picture.cols, CV_32F, outputs[0].GetTensorMutableData<float>());
  cv::Mat map;
  // The cut is strict: a chance of exactly kTextChance becomes 0. The result goes to a matrix of
  // its own, so it outlives the runtime's output.
  cv::threshold(chances, map, kTextChance, 255, cv::THRESH_BINARY);
  map.convertTo(map, CV_8U);
  return map;
}

PpocrModels::PpocrModels(const PpocrFiles& files)
    : m_files(files),
      m_env(ORT_LOGGING_LEVEL_ERROR, "pelornocr-server"),
      m_classes(FileText(files.dictionary)),
      m_recogniser(std::make_unique<Ort::Session>(m_env, files.recogniser.c_str(),
                                                  SessionOptions(1))),
      m_input(InputName(*m_recogniser)),
      m_output(OutputName(*m_recogniser)) {
  // A class dimension the model leaves open is reported as -1 and is refused too.
  const std::vector<int64_t> shape =
      m_recogniser->GetOutputTypeInfo(0).GetTensorTypeAndShapeInfo().GetShape();
  if (shape.size() != 3 || shape[2] != static_cast<int64_t>(m_classes.size())) {
    throw std::runtime_error("the recogniser's classes do not match its dictionary");
  }
}

// Each call loads the model again into a new session, so a detector is worth keeping for reuse.
std::unique_ptr<PpocrModels::Detector> PpocrModels::NewDetector(int threads) const {
  return std::make_unique<Detector>(m_env, m_files, threads);
}

DecodedLine PpocrModels::ReadLine(const cv::Mat& line) const {
  // Keeps the line's proportions: 400 x 32 becomes 600 x 48. A sliver of 1 x 200 would round to
  // width 0, hence the least of 1. The line must have at least one row.
  const int width = std::max(1, static_cast<int>(std::lround(double(line.cols) * kLineHeight /
                                                             line.rows)));
  const cv::Mat sized = ScaledLine(line, {width, kLineHeight});
  std::vector<float> planes = Planes(sized, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f});
  Ort::Value input = Tensor(planes, kLineHeight, width);
  const char* inputName = m_input.c_str();
  const char* outputName = m_output.c_str();
  // Run may be called on one session from several threads; the planes and tensors are local to
  // each call, so no lock is needed.
  std::vector<Ort::Value> outputs =
      m_recogniser->Run(Ort::RunOptions{nullptr}, &inputName, &input, 1, &outputName, 1);
  Ort::TensorTypeAndShapeInfo info = outputs[0].GetTensorTypeAndShapeInfo();
  return m_classes.Decode({outputs[0].GetTensorData<float>(), info.GetElementCount()});
}
