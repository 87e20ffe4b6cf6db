{ A logging module written in Object Pascal, as the hosts' own modules are. It treats every list and exception object
  that it is handed as an object of the hosts' 32-bit run time: it reads the class record before the virtual table
  (name, size, parent chain), calls every virtual method of the base object class and of the exception class, and
  reads the fields. Each such object becomes one line, which the test takes through the same exports as from the
  recording module.

  Free Pascal lays out its own objects otherwise: its class record grows upward from the virtual table, its base
  exception has no fields beyond message and help context, and its message is an 8-bit text; so nothing here uses
  its TObject or Exception, and the records below are the hosts' layout, read by address. A list's items are a
  dynamic array of the hosts, whose length (not its highest index) lies before the first item. Free Pascal passes
  the object ahead of a hidden result, where the hosts' stdcall methods take the result's address first; so the
  logger's methods are plain stdcall functions over a raw method table, and the classes' methods are called through
  plain procedure types that name each register's argument. }
library inspecting_module;

{$mode delphi}
{$H+}

uses
  SysUtils;

type
  PText = PWideChar;
  PPText = ^PText;

  { The record that lies directly before a virtual table in the hosts' layout: 88 bytes, the base object class's
    virtual methods at its end. Methods take the object in EAX, then EDX and ECX. }
  PHostClass = ^THostClass;
  THostClass = packed record
    SelfPointer: Pointer;
    InterfaceTable, AutoTable, InitTable, TypeInfo, FieldTable, MethodTable, DynamicTable: Pointer;
    ClassName: PShortString;
    InstanceSize: LongInt;
    Parent: PPointer;
    Equals: function(Self, Other: Pointer): Boolean; register;
    GetHashCode: function(Self: Pointer): LongInt; register;
    ToString: procedure(Self: Pointer; var Result: PText); register;
    SafeCallException: function(Self, ExceptObject, ExceptAddress: Pointer): LongInt; register;
    AfterConstruction: procedure(Self: Pointer); register;
    BeforeDestruction: procedure(Self: Pointer); register;
    Dispatch: procedure(Self: Pointer; var Message); register;
    DefaultHandler: procedure(Self: Pointer; var Message); register;
    NewInstance: function(AClass: Pointer): Pointer; register;
    FreeInstance: procedure(Self: Pointer); register;
    Destroy: procedure(Self: Pointer; Outermost: ShortInt); register;
  end;

  { The virtual methods that the hosts' base exception class adds, at the virtual table itself. }
  PExceptionMethods = ^TExceptionMethods;
  TExceptionMethods = packed record
    RaisingException: procedure(Self: Pointer; ExceptionRecord: Pointer); register;
    GetBaseException: function(Self: Pointer): Pointer; register;
  end;

  { The hosts' base exception, and the two codes of the security layer's errors after it; the lock word ends each
    object, after the codes or where ErrorCode would be. }
  PHostException = ^THostException;
  THostException = packed record
    VirtualTable: Pointer;
    Message: PText;
    HelpContext: LongInt;
    InnerException: Pointer;
    StackInfo: Pointer;
    AcquireInnerException: Boolean;
    Padding: array[0..2] of Byte;
    ErrorCode: LongInt;
    SupplErrorCode: LongInt;
    Lock: Pointer;
  end;

  PHostList = ^THostList;
  THostList = packed record
    VirtualTable: Pointer;
    Count: LongInt;
    Items: PPointer;
  end;

  TDispatchMessage = packed record
    Id: LongWord;
    Data: array[0..3] of LongWord;
  end;

const
  ExceptionSize = 28;
  ExceptionWithCodesSize = 36;

var
  Lines: array of AnsiString;
  FirstLine: Integer = 0;
  TakenLine: AnsiString;
  Version: LongInt = 1;
  References: LongInt = 0;

procedure AddLine(const Line: AnsiString);
begin
  SetLength(Lines, Length(Lines) + 1);
  Lines[High(Lines)] := Line;
end;

function TextLength(Text: PText): LongInt;
begin
  if Text = nil then Result := 0 else Result := PLongInt(PByte(Text) - 4)^;
end;

function RefCountOf(Text: PText): PLongInt;
begin
  Result := PLongInt(PByte(Text) - 8);
end;

function Utf8Of(Text: PText): AnsiString;
var
  Wide: UnicodeString;
begin
  SetLength(Wide, TextLength(Text));
  if Length(Wide) > 0 then Move(Text^, Wide[1], Length(Wide) * 2);
  Result := UTF8Encode(Wide);
end;

function ClassOf(VirtualTable: Pointer): PHostClass;
begin
  Result := PHostClass(PByte(VirtualTable) - SizeOf(THostClass));
end;

{ The class and its parents, each checked to point back at itself. }
function ChainOf(VirtualTable: Pointer): AnsiString;
var
  Cls: PHostClass;
begin
  Result := '';
  while VirtualTable <> nil do
  begin
    Cls := ClassOf(VirtualTable);
    if Result <> '' then Result := Result + ' < ';
    if Cls^.ClassName = nil then Result := Result + '<no name>' else Result := Result + Cls^.ClassName^;
    if Cls^.SelfPointer <> VirtualTable then Result := Result + ' <wrong self pointer>';
    if Cls^.Parent = nil then VirtualTable := nil else VirtualTable := Cls^.Parent^;
  end;
end;

{ The class tables (interfaces, published and managed members, dynamic methods) of the class and its parents: a
  module's run time walks every one that is set. }
function TablesOf(VirtualTable: Pointer): AnsiString;
var
  Cls: PHostClass;
begin
  Result := 'nil';
  while VirtualTable <> nil do
  begin
    Cls := ClassOf(VirtualTable);
    if (Cls^.InterfaceTable <> nil) or (Cls^.AutoTable <> nil) or (Cls^.InitTable <> nil) or (Cls^.TypeInfo <> nil) or
      (Cls^.FieldTable <> nil) or (Cls^.MethodTable <> nil) or (Cls^.DynamicTable <> nil) then
      Result := '<set in ' + Cls^.ClassName^ + '>';
    if Cls^.Parent = nil then Break;
    VirtualTable := Cls^.Parent^;
  end;
  Result := '|tables=' + Result + '|baseSize=' + IntToStr(Cls^.InstanceSize);
end;

function SameBytes(A, B: Pointer; Size: Integer): Boolean;
begin
  Result := CompareByte(A^, B^, Size) = 0;
end;

{ What the base object class's methods answer. Calls every slot; those that must do nothing must leave the object as
  it was. ToString is asked twice into one variable: the second call must release the first text. }
function BaseMethods(Obj: Pointer; Cls: PHostClass): AnsiString;
var
  Before: array of Byte;
  Message, MessageBefore: TDispatchMessage;
  Text, First: PText;
  Count: LongInt;
begin
  SetLength(Before, Cls^.InstanceSize);
  Move(Obj^, Before[0], Cls^.InstanceSize);
  Text := nil;
  Cls^.ToString(Obj, Text);
  Result := '|toString=' + Utf8Of(Text);
  First := Text;
  if First <> nil then
  begin
    Inc(RefCountOf(First)^);
    Count := RefCountOf(First)^;
    Cls^.ToString(Obj, Text);
    if RefCountOf(First)^ <> Count - 1 then Result := Result + ' <old text kept>';
    Dec(RefCountOf(First)^);
    if Text <> nil then Dec(RefCountOf(Text)^);
  end;
  Result := Result + '|equals=' + IntToStr(Ord(Cls^.Equals(Obj, Obj))) + ',' + IntToStr(Ord(Cls^.Equals(Obj, nil)));
  if Cls^.GetHashCode(Obj) = LongInt(PtrUInt(Obj)) then Result := Result + '|hash=address'
  else Result := Result + '|hash=' + IntToStr(Cls^.GetHashCode(Obj));
  Result := Result + '|safeCall=' + IntToHex(Cls^.SafeCallException(Obj, nil, nil), 8);
  if Cls^.NewInstance(PPointer(Obj)^) = nil then Result := Result + '|newInstance=nil'
  else Result := Result + '|newInstance=<an object>';
  FillChar(Message, SizeOf(Message), 0);
  Message.Id := $0400;
  MessageBefore := Message;
  Cls^.AfterConstruction(Obj);
  Cls^.BeforeDestruction(Obj);
  Cls^.Dispatch(Obj, Message);
  Cls^.DefaultHandler(Obj, Message);
  Cls^.FreeInstance(Obj);
  Cls^.Destroy(Obj, 1);
  if SameBytes(Obj, @Before[0], Cls^.InstanceSize) and SameBytes(@Message, @MessageBefore, SizeOf(Message)) then
    Result := Result + '|calls=unchanged'
  else
    Result := Result + '|calls=<changed the object>';
  { The hosts' run time keeps an object's lock in its last word, which must be empty in an object that nobody locks. }
  if PPointer(PByte(Obj) + Cls^.InstanceSize - SizeOf(Pointer))^ = nil then Result := Result + '|lock=nil'
  else Result := Result + '|lock=<set>';
  Result := Result + TablesOf(PPointer(Obj)^);
end;

function PointerField(P: Pointer): AnsiString;
begin
  if P = nil then Result := 'nil' else Result := '<set>';
end;

function InspectException(E: PHostException): AnsiString;
var
  Cls: PHostClass;
  Own: PExceptionMethods;
  Before: THostException;
begin
  Cls := ClassOf(E^.VirtualTable);
  Own := PExceptionMethods(E^.VirtualTable);
  Result := 'Exception|' + ChainOf(E^.VirtualTable) + '|size=' + IntToStr(Cls^.InstanceSize) + BaseMethods(E, Cls);
  Before := E^;
  Own^.RaisingException(E, nil);
  if not SameBytes(E, @Before, Cls^.InstanceSize) then Result := Result + '|raising=<changed the object>';
  if Own^.GetBaseException(E) = E then Result := Result + '|base=self' else Result := Result + '|base=<another>';
  Result := Result + '|message=' + Utf8Of(E^.Message) + '|fields=' + IntToStr(E^.HelpContext) + ',' +
    PointerField(E^.InnerException) + ',' + PointerField(E^.StackInfo) + ',' + IntToStr(Ord(E^.AcquireInnerException));
  if Cls^.InstanceSize = ExceptionWithCodesSize then
    Result := Result + '|codes=' + IntToStr(E^.ErrorCode) + ',' + IntToStr(E^.SupplErrorCode)
  else if Cls^.InstanceSize <> ExceptionSize then
    Result := Result + '|<unexpected size>';
end;

function InspectList(List: PHostList): AnsiString;
var
  Cls: PHostClass;
  I: Integer;
begin
  Cls := ClassOf(List^.VirtualTable);
  Result := 'List|' + ChainOf(List^.VirtualTable) + '|size=' + IntToStr(Cls^.InstanceSize) + BaseMethods(List, Cls) +
    '|count=' + IntToStr(List^.Count);
  if (List^.Count > 0) and (PLongInt(PByte(List^.Items) - 4)^ <> List^.Count) then
    Result := Result + '|<array length differs>';
  for I := 0 to List^.Count - 1 do
    Result := Result + '|' + Utf8Of(PText(PPointer(PByte(List^.Items) + I * SizeOf(Pointer))^));
end;

{ The logger's methods: stdcall, the object first. }

function QueryInterface(Self: Pointer; IID: Pointer; Obj: PPointer): LongInt; stdcall;
begin
  Obj^ := nil;
  Result := LongInt($80004002);
end;

function AddRef(Self: Pointer): LongInt; stdcall;
begin
  Inc(References);
  Result := References;
end;

function Release(Self: Pointer): LongInt; stdcall;
begin
  Dec(References);
  Result := References;
end;

procedure SendMessage(Self: Pointer; AType: LongInt; AText: PText); stdcall;
begin
end;

procedure SendMessageFormat(Self: Pointer; AType: LongInt; AText: PText; Args: Pointer; AHigh: LongInt); stdcall;
begin
end;

procedure SendException(Self: Pointer; E: PHostException); stdcall;
begin
  AddLine(InspectException(E));
end;

procedure SendList(Self: Pointer; AType: LongInt; Intro: PText; Items: PHostList); stdcall;
begin
  AddLine(InspectList(Items));
end;

procedure SendListNumbered(Self: Pointer; AType: LongInt; Intro, Numerator: PText; Items: PHostList); stdcall;
begin
  AddLine(InspectList(Items));
end;

function GetVersion(Self: Pointer): LongInt; stdcall;
begin
  Result := Version;
end;

function GetFlag(Self: Pointer): Boolean; stdcall;
begin
  Result := True;
end;

function GetModuleName(AResult: PPText; Self: Pointer): PPText; stdcall;
begin
  AResult^ := nil;
  Result := AResult;
end;

procedure Chapter(Self: Pointer; Name: PText); stdcall;
begin
end;

procedure ChapterMethod(Self: Pointer; ClassName, MethodName: PText); stdcall;
begin
end;

procedure ChapterFormat(Self: Pointer; Text: PText; Args: Pointer; AHigh: LongInt); stdcall;
begin
end;

procedure SendExceptionObject(Self: Pointer; E: PHostException; RaiseException: LongInt); stdcall;
begin
  AddLine(InspectException(E));
end;

procedure SendExceptionText(Self: Pointer; Text: PText; RaiseException: LongInt); stdcall;
begin
end;

procedure SendExceptionFormat(Self: Pointer; Text: PText; Args: Pointer; AHigh, RaiseException: LongInt); stdcall;
begin
end;

procedure SendMessageQueueTyped(Self: Pointer; AType: LongInt; Queue: Pointer); stdcall;
begin
end;

procedure SendMessageQueue(Self: Pointer; Queue: Pointer); stdcall;
begin
end;

procedure StartInFolder(Self: Pointer; Path, Name: PText); stdcall;
begin
end;

procedure Start(Self: Pointer; Name: PText); stdcall;
begin
end;

procedure Stop(Self: Pointer); stdcall;
begin
end;

var
  Slots: array[0..25] of Pointer;
  Logger: Pointer;

procedure GetCodeSiteInterface(AResult: PPointer); stdcall;
begin
  AddRef(@Logger);
  AResult^ := @Logger;
end;

{ The exports of the recording module that the test drives. }

procedure SetModuleVersion(AVersion: LongInt); cdecl;
begin
  Version := AVersion;
end;

function TakeLine: PAnsiChar; cdecl;
begin
  if FirstLine > High(Lines) then
  begin
    SetLength(Lines, 0);
    FirstLine := 0;
    Result := nil;
    Exit;
  end;
  TakenLine := Lines[FirstLine];
  Inc(FirstLine);
  Result := PAnsiChar(TakenLine);
end;

function ReferenceCount: LongInt; cdecl;
begin
  Result := References;
end;

exports
  GetCodeSiteInterface,
  SetModuleVersion,
  TakeLine,
  ReferenceCount name 'References';

begin
  { The lines are UTF-8. }
  DefaultSystemCodePage := 65001;
  Slots[0] := @QueryInterface;
  Slots[1] := @AddRef;
  Slots[2] := @Release;
  Slots[3] := @SendMessage;
  Slots[4] := @SendMessageFormat;
  Slots[5] := @SendException;
  Slots[6] := @SendList;
  Slots[7] := @SendListNumbered;
  Slots[8] := @GetVersion;
  Slots[9] := @GetFlag;
  Slots[10] := @GetFlag;
  Slots[11] := @GetModuleName;
  Slots[12] := @Chapter;
  Slots[13] := @ChapterMethod;
  Slots[14] := @ChapterFormat;
  Slots[15] := @Chapter;
  Slots[16] := @ChapterMethod;
  Slots[17] := @ChapterFormat;
  Slots[18] := @SendExceptionObject;
  Slots[19] := @SendExceptionText;
  Slots[20] := @SendExceptionFormat;
  Slots[21] := @SendMessageQueueTyped;
  Slots[22] := @SendMessageQueue;
  Slots[23] := @StartInFolder;
  Slots[24] := @Start;
  Slots[25] := @Stop;
  Logger := @Slots;
end.
