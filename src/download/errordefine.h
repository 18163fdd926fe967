#pragma once

#include <QObject>
#include <QString>

// The failure codes of requests (-1xxx), installation (-2xxx) and downloads
// (-3xxx). Registered with the meta-object system so the values have names
// and travel through queued connections.
class ErrorDefine
{
    Q_GADGET
public:
    enum ErrorCode {
        DEFAULTT = 0,

        UPDATE_RESOURCE_ERROR = -1000,
        UPDATE_PROGRAM_ERROR = -1001,

        SETUP_DLL_ERROR = -2000,
        SETUP_ZIP_ERROR = -2001,
        SETUP_ZIP_FORMAT_ERROR = -2002,
        SETUP_ZIP_CLASS_ERROR = -2003,
        SETUP_ZIP_ARCHIVE_FILE_ERROR = -2004,
        SETUP_ZIP_UNABLE_OPEN_FILE_ERROR = -2005,
        SETUP_ZIP_UNZIP_ERROR = -2006,
        SETUP_ZIP_UNABLE_DELETE_ERROR = -2007,
        SETUP_ZIP_UNABLE_OPEN_OUTPUT_ERROR = -2008,
        SETUP_ZIP_PASSWORD_ERROR = -2009,
        SETUP_DELETE_OLD_GAME_ERROR = -2010,
        SETUP_DELETE_TEMP_FOLDER_ERROR = -2011,
        SETUP_RENAME_FOLDER_ERROR = -2012,
        SETUP_DELETE_OLD_FILE_ERROR = -2013,
        SETUP_CREATE_FOLDER_ERROR = -2014,
        SETUP_COPY_FILE_ERROR = -2015,
        MD5_EXCEPTION_ERROR = -2016,
        // A downloaded package without a valid signature was refused.
        SETUP_SIGNATURE_ERROR = -2017,
        // The updater did not install an update package.
        SETUP_UPDATE_ERROR = -2018,

        HTTP_REQUEST_TIMEOUT = -3001,
        HTTP_REQUEST_FILA = -3002,
        DOWNLOAD_OPEN_FILE_ERROR = -3003,
        DOWNLOAD_EXIST_SIZE_ERROR = -3004,
        DOWNLOAD_WRITE_BUFFER_ERROR = -3005,
        DOWNLOAD_FLUSH_ERROR = -3006,
        DOWNLOAD_MD5_ERROR = -3007,
        DOWNLOAD_NETWORK_GETHEADER_ERROR = -3008,
        DOWNLOAD_NETWORK_ERROR = -3009,
        DOWNLOAD_NETWORK_REPLY_ERROR = -3010,
    };
    Q_ENUM(ErrorCode)

    // The enumerator's name for a value; empty for a value that is none.
    static QString errorCodeName(int code);

    // Registers the type under its full name and the short alias "ErrorCode",
    // which cross-thread signals use. Safe to call more than once.
    static void registerMetaType();
};

Q_DECLARE_METATYPE(ErrorDefine::ErrorCode)
