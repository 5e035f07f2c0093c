# Build defaults of the installation settings; PelornOCR.ini beside the programs and the file named
# by PELORN_SETTINGS override them at run time.
set(PELORN_HOME_HOST "https://www.pelornocr.com" CACHE STRING "Product home page")
set(PELORN_WEBSITE_HOST "https://web.pelornocr.com" CACHE STRING "Web site with the sign-in pages")
set(PELORN_API_HOST "https://api.pelornocr.com" CACHE STRING "Account and update service")
set(PELORN_PROVIDER_DOMAIN ".myhuaweicloud.com" CACHE STRING "Cloud OCR provider domain suffix")
set(PELORN_CA_FILE "" CACHE STRING "Extra CA file trusted for every service address")
set(PELORN_SIGNIN_KEY "7e41c9b05f3ad8e2b6c07a94e15fd3b8" CACHE STRING "Key of the saved sign-in (32 characters)")
set(PELORN_SIGNIN_IV "Qm7#tVw2!Ke9$rZa" CACHE STRING "Vector of the saved sign-in (16 characters)")
