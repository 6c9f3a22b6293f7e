#pragma once
// The pondon editor " Editing of pondon's values": edits one slot at a time
// and the global parameters, and saves configurations. Created once at start
// and reused, so its table layout and current cell carry over between
// openings. Accepted slots go straight into the world; the global values and
// the file are written by Save As and OK.

#include <QDialog>
#include <QString>

#include "app/dialog_service.h"
#include "core/world_state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TEditDlg : public QDialog {
  Q_OBJECT

 public:
  TEditDlg(corvanta::WorldState& world, DialogService& dialogs, QString startFilePath,
           QWidget* parent = nullptr);

  // 0: the table shows coordinates; 1: velocities. Kept between openings.
  corvanta::FlagByte EditorVelocities() const { return editorVelocities_; }

  // Text of the table cell (col, row) as the grid addresses it: row 0 is the
  // header row, column 0 the slot numbers, row k shows slot k.
  QString CellText(int col, int row) const;

  // The handlers, public so the main window and tests can reach them.
  void FillDialog();
  void FillTable();
  void VelonsTableSelectCell(int col, int row);
  void VelonsTableDblClick();
  void SubmitClick();
  void ApplyEditorGlobals();
  void SaveasClick();
  void OKBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildGlobalFields();
  void BuildFormulaTexts();
  void BuildSlotFields();
  void BuildSlotTable();
  void BuildFileRow();
  QLineEdit* MakeEdit(const char* name, int left, int top, const QString& text);
  // A label at its designed place, grown where its text needs more room.
  QLabel* MakeLabel(const char* name, const QString& text, int left, int top, int width,
                    int height, int pixelSize = 11);
  void LoadSlot(int slot);
  // Where Save As and OK's dialog opens.
  FileDialogSetup SaveDialogSetup() const;

  corvanta::WorldState& world_;
  DialogService& dialogs_;
  QString startFilePath_;
  corvanta::FlagByte editorVelocities_ = 0;

  QLineEdit* editDT_ = nullptr;
  QLineEdit* editAnn_ = nullptr;
  QCheckBox* yesAnn_ = nullptr;
  QLabel* slotNumber_ = nullptr;
  QLineEdit* editA_ = nullptr;
  QLineEdit* editB_ = nullptr;
  QLineEdit* editX_ = nullptr;
  QLineEdit* editY_ = nullptr;
  QLineEdit* editZ_ = nullptr;
  QLineEdit* editV_ = nullptr;
  QLineEdit* editU_ = nullptr;
  QLineEdit* editW_ = nullptr;
  QCheckBox* velTrue_ = nullptr;
  QPushButton* submit_ = nullptr;
  QPushButton* saveas_ = nullptr;
  QTableWidget* slotTable_ = nullptr;
  QLineEdit* editFileName_ = nullptr;
  QPushButton* okBtn_ = nullptr;
  QPushButton* cancelBtn_ = nullptr;
};
