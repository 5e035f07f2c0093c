#pragma once
// The companion PDF converter that the client offers: DATA/pdfconverter/product.json with the
// installer beside it, e.g.
//   {"pdfname": "PelornPDFConver", "pdfparam": "/S", "installer": "PelornPDFConverInst"}
#include <filesystem>
#include <optional>
#include <string>

inline constexpr char kPdfProductFolder[] = "pdfconverter";
inline constexpr char kPdfProductFile[] = "product.json";

struct PdfProduct {
  std::string name;                 // pdfname
  std::string param;                // pdfparam: the installer's command line
  std::filesystem::path installer;  // the installer file
};

// The product, or nothing with a message in error when the file is missing or broken.
std::optional<PdfProduct> LoadPdfProduct(const std::filesystem::path& dataFolder,
                                         std::string& error);
