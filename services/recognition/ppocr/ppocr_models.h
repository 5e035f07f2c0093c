#pragma once
// The PP-OCRv4 detector and recogniser on ONNX Runtime: pictures in, the map of text and the
// text of lines out.
#include <onnxruntime_cxx_api.h>
#include <opencv2/core.hpp>

#include <memory>
#include <string>

#include "services/recognition/ppocr/ctc_decoding.h"
#include "services/recognition/ppocr/ppocr_files.h"

class PpocrModels {
 public:
  // The detector of one picture at a time, on its own threads.
  class Detector {
   public:
    Detector(const Ort::Env& env, const PpocrFiles& files, int threads);
    // Where text is in picture (BGR, sides multiples of 32): 255 there, else 0, of the
    // picture's size. Throws Ort::Exception when the model fails.
    cv::Mat TextMap(const cv::Mat& picture);

   private:
    Ort::Session m_session;
    std::string m_input, m_output;
  };

  // Throws Ort::Exception or std::runtime_error when the models cannot be loaded or do not
  // fit the dictionary.
  explicit PpocrModels(const PpocrFiles& files);

  std::unique_ptr<Detector> NewDetector(int threads) const;
  // The text of one line (BGR), read on the calling thread; any number of threads at once.
  // Throws Ort::Exception when the model fails.
  DecodedLine ReadLine(const cv::Mat& line) const;

 private:
  PpocrFiles m_files;
  Ort::Env m_env;
  CharacterClasses m_classes;
  std::unique_ptr<Ort::Session> m_recogniser;
  std::string m_input, m_output;
};
