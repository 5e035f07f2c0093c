/*
 * Copies the bytes between two external symbols, embedded zeros included, into a string.
 */
#include "client/main/product_icon.h"

extern "C" const char pelorn_product_icon_begin[];
extern "C" const char pelorn_product_icon_end[];

std::string ProductIconPng() { return std::string(pelorn_product_icon_begin, pelorn_product_icon_end); }
