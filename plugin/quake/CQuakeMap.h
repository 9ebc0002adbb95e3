#pragma once
// The Quake map text format in both directions: imported into a document and
// exported from one, for the File menu and for compiling. Quake 3 files use
// the Quake face syntax; Quake 2 adds contents, surface flags and value to
// every face line. The export side is a second base, so the editor may hold
// a pointer into the middle of the object; Release deletes all of it.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/sdk/CPluginFileExport.h"
#include "editor/sdk/CPluginFileImport.h"
#include "foundation/CLinkedList.h"
#include "foundation/CString.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/quake/QuakeFacePoints.h"

class C_Tokenizer;
class CEntity;
class CEntKey;
class CMapObject;
class CQBrush;
class CShader;
class CQuakeWadExport;

class CQuakeMap : public CPluginFileImport, public CPluginFileExport {
public:
    // A brush with more face lines than the brush builder holds is refused;
    // the native file's brushes keep to the same bound.
    static constexpr int kMaxFaceLines = CQBrush::kMaxPlanes;

    CQuakeMap() = default;
    ~CQuakeMap() override;
    CQuakeMap(const CQuakeMap&) = delete;
    CQuakeMap& operator=(const CQuakeMap&) = delete;

    // Both interfaces
    void Release() override;
    const char* GetTypeName() override { return "Quake Map"; }
    const char* GetExtension() override { return "map"; }
    // CPluginFileImport
    bool Import(const char* path, COrvexDoc* doc) override;
    const char* GetGameName() override { return "Quake"; }
    // CPluginFileExport
    bool Export(const char* path, bool forCompile, COrvexDoc* doc) override;
    // The WAD beside the map.
    std::vector<CString> GetCompileSideFiles(const char* path) override;
    // The patches and brush-primitive brushes of the last import, which the
    // editor cannot hold, and the export over a map text that holds some.
    CString GetImportNotice() override { return m_importNotice; }
    CString WhatExportLoses(const char* path) override;

    // Quake writes the map's texture WAD beside it; the others need none.
    virtual bool ExportWad(const char* mapPath, COrvexDoc* doc);
    // The world's keys and free brushes, in the document's order (the table
    // BuildUIDTable made), whatever is selected.
    virtual void WriteWorldspawn(const char* wadKey, COrvexDoc* doc);
    virtual void WriteEntity(CEntity* entity, COrvexDoc* doc);
    virtual void WriteBrush(CQBrush* brush, COrvexDoc* doc);
    // The brush's "{" has been read. Null for a brush that does not build.
    virtual CQBrush* ReadBrush(C_Tokenizer& tokens, COrvexDoc* doc);
    // The entity's "{" has been read. False when the text ends inside it.
    virtual bool ReadEntity(C_Tokenizer& tokens, COrvexDoc* doc);
    // The number of "}" tokens in the whole text.
    int CountBlocks(C_Tokenizer& tokens);
    // The same count straight from zero-terminated text, split exactly as the
    // tokenizer splits it but without copying every token.
    static int CountBlocks(const char* text);
    // The same, and where a "/*" comment opens that never closes (null when
    // none does).
    static int ScanBlocks(const char* text, const char** unclosedComment);

    // Blocks the editor cannot hold that the last import skipped: all of
    // them, and the patches ("patchDef2", "patchDef3") among them; the others
    // are brush-primitive brushes ("brushDef", "brushDef3").
    int GetSkippedBlockCount() const { return m_skippedBlocks; }
    int GetSkippedPatchCount() const { return m_skippedPatches; }
    // The same blocks in a map text, counted as the import would skip them.
    static void CountUnheldBlocks(const char* text, size_t length, int* patches, int* brushPrimitives);
    // Brushes the last import dropped, face lines it left out for having no
    // plane, and texture numbers it clamped; each is reported on the console.
    int GetDroppedBrushCount() const { return m_droppedBrushes.count; }
    int GetLeftOutFaceCount() const { return m_noPlaneFaces.count; }
    int GetClampedNumberCount() const { return m_clampedNumbers.count; }
    // Brushes the last import refused for a number that is no number (".",
    // "-", "0x10", 400 digits), and "origin" keys it kept as read that are
    // not three numbers; each is named on the console and counted in the
    // import's notice.
    // Numbers that are not finite ("inf", "nan", "1e999") and points
    // beyond any world refuse their brush the same way.
    int GetDamagedBrushCount() const { return m_damagedBrushes.count; }
    int GetDamagedOriginCount() const { return m_damagedOrigins.count; }
    // Brushes that lost a face to the vertex merge, reported the same way.
    int GetMergedFaceBrushCount() const { return m_mergedFaces.count; }
    // Other brushes whose corners the vertex merge moved off their face
    // lines' planes, reported the same way.
    int GetMovedCornerBrushCount() const { return m_movedCorners.count; }
    // Quake face lines of the last import that held three numbers after the
    // scales, as Quake 2 writes them: read past, as the compilers do, and
    // counted in the import's notice.
    int GetExtraFaceNumberCount() const { return m_extraFaceNumbers.count; }
    // Whether the last import's text ended inside an entity: what was read
    // before is kept and the notice says where the text ended.
    bool WasCutShort() const { return m_cutShortLine > 0; }
    // Brushes the last export left out, reported on the console.
    int GetUnwritableBrushCount() const { return m_unwritableBrushes; }
    // Faces the last export wrote on other planes than their own: none, as
    // every face takes points of its own plane, decimals where no
    // whole-number points give it. Tests and the benchmark hold it at 0.
    int GetRoundedFaceCount() const { return m_roundedFaces; }
    // The text an export of doc to path writes, built into GetOutputText;
    // Export builds it and then writes it.
    void BuildExportText(const char* path, COrvexDoc* doc);
    // The exported text is built here before it is written; tests and the
    // benchmark read it.
    const std::string& GetOutputText() const { return m_out; }

protected:
    // 0 Quake, 1 Quake 2, 2 Quake 3: the game kind of brushes read without a
    // game of this family bound to the document.
    virtual int GetFormatGameIndex() const { return 0; }
    // Quake 2 and Quake 3 files carry contents, flags and value after a face.
    virtual bool ReadsFaceNumbers() const { return false; }
    // Quake 3 maps hold patches and brush primitives inside entities.
    virtual bool SkipsUnheldBlocks() const { return false; }
    // The face's texture, after the lower-cased name was read.
    virtual CShader* LookupShader(const CString& lowerName, COrvexDoc* doc);
    // The face lines of the formats. Quake and Quake 3 write upper-case
    // texture names, Quake 2 lower-case paths and the three numbers after
    // the scales, contents 1 as 0. Quake 3 writes the three numbers as held,
    // the alignment numbers as held rather than whole shifts, and decimal
    // points on a face's plane where no whole-number points give it.
    enum class FaceSyntax { kQuake, kQuake2, kQuake3 };
    // Brush writing shared by the formats.
    void WriteBrushFaces(CQBrush* brush, FaceSyntax syntax);
    void WriteKeyLine(const char* key, const char* value);
    // The object of a UID, from the table built once per export.
    CMapObject* ObjectForUID(int uid) const;
    // The game kind brushes of this import get.
    int BrushGameIndex(COrvexDoc* doc) const;
    // The cached result of a shader lookup by key.
    CShader* CachedShader(const CString& key, COrvexDoc* doc, bool byDisplayName);

private:
    // The first text of a brush read where a number belongs that is none.
    struct DamagedNumber {
        bool found = false;
        int line = 0;
        CString text;
        const char* fault = "is not a number";
    };
    // Notes the first damaged number of a brush: one that is none
    // (isNumber false, as QuakeReadNumber judged it), one that is not
    // finite, or (limit > 0) one beyond limit.
    static void NoteNumber(const CString& token, bool isNumber, double value, double limit, int line,
                           DamagedNumber* damage);
    // Reads past the three numbers a Quake 2 face line has after its
    // scales, in a format without them; false when there are none.
    bool SkipExtraFaceNumbers(C_Tokenizer& tokens, int faceLine, DamagedNumber* damage);
    // The text ended inside the brush being read: nothing of it is built.
    CQBrush* BrushCutShort(int brushLine);
    bool ReadAll(const char* path, std::unique_ptr<char[]>* text, size_t* length);
    // True when the face line gave the three numbers; givenContents (when
    // not null) takes the contents as written.
    bool ReadFaceNumbers(C_Tokenizer& tokens, CShader* shader, int* contents, int* flags, int* value, int faceLine,
                         DamagedNumber* damage, int* givenContents = nullptr);
    static void NoteDamagedNumber(const CString& token, bool isNumber, int line, DamagedNumber* damage);
    void ReportDamagedBrush(const DamagedNumber& damage, int brushLine);
    void CheckOriginKey(CLinkedList<CEntKey>* keys, int entityLine);
    // textEnd: where and why the text ended at damage, when it did.
    void AddDamageNotice(const char* path, const CString& textEnd);
    static bool SkipBlock(C_Tokenizer& tokens);
    static void KeepGivenPlanes(CQBrush& brush, const std::vector<plane3>& given);
    static bool CornersMovedOffGivenPlanes(const CQBrush& brush, const std::vector<plane3>& given);
    // entityLine: the line of the entity's "{", for the console.
    void FinishEntity(CLinkedList<CEntKey>* keys, CLinkedList<CMapObject>* brushes, COrvexDoc* doc,
                      int entityLine);
    void TakeWorldspawnKeys(CLinkedList<CEntKey>* keys, COrvexDoc* doc);
    // Returns the number of brush faces.
    size_t BuildUIDTable(COrvexDoc* doc);

    // A count of things the import dealt with, and the first lines they
    // were found on.
    struct LineReport {
        static constexpr int kLines = 5;
        int count = 0;
        int lines[kLines] = {};
        void Add(int line);
        // "what, at line(s) 3, 9 and others." on the console when any.
        void Print(const char* what) const;
    };

    std::string m_out;
    // The points of the faces of the brush being written.
    std::vector<QuakeFacePoints> m_facePoints;
    std::vector<int> m_writtenFaces;
    // The planes of the brush being read, as its face lines gave them.
    std::vector<plane3> m_givenPlanes;
    // The points and alignment numbers of its face lines as the text gave
    // them, one per record.
    std::vector<CQBrush::BrushFace_t::LinePoints_t> m_linePoints;
    std::vector<CQBrush::BrushFace_t::LineAlignment_t> m_lineAlignments;
    // Whether the export running is a compile's.
    bool m_forCompile = false;
    int m_unwritableBrushes = 0;
    int m_roundedFaces = 0;
    struct UIDEntry {
        int uid;
        CMapObject* object;
    };
    // Every object in the document's order, which is sorted by UID, while
    // an export runs.
    std::vector<UIDEntry> m_uidTable;
    std::unordered_map<std::string, CShader*> m_shaderCache;
    int m_skippedBlocks = 0;
    int m_skippedPatches = 0;
    CString m_importNotice;
    LineReport m_droppedBrushes, m_noPlaneFaces, m_clampedNumbers, m_mergedFaces, m_movedCorners;
    LineReport m_damagedBrushes, m_damagedOrigins, m_extraFaceNumbers;
    // Where the text ended inside an entity (0: it did not), the line of
    // that entity's "{", and the line of the unfinished brush (0: none).
    int m_cutShortLine = 0;
    int m_cutShortEntityLine = 0;
    int m_cutShortBrushLine = 0;
    int m_cutShortEntity = 0;
    // Entities the import has read so far.
    int m_entitiesRead = 0;
    // The line of the "{" of the brush about to be read, 0 when not known.
    int m_blockLine = 0;
    int m_gameIndexForRead = 0;
};
